#include "ui/userdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <memory>

namespace tolvex {

QString toQtFilter(const QString& pairs) {
    const QStringList parts = pairs.split(u'|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(u';', u' ');
        filters << parts[i] + QStringLiteral(" (") + masks + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

void QtUserDialogs::showMessage(MessageKind kind, const QString& text) {
    QWidget* parent = QApplication::activeWindow();
    const QString title = messageKindTitle(kind);
    switch (kind) {
    case MessageKind::Warning:
        QMessageBox::warning(parent, title, text);
        break;
    case MessageKind::Error:
        QMessageBox::critical(parent, title, text);
        break;
    case MessageKind::Unexpected:
        QMessageBox::critical(parent, title, unexpectedErrorText(text));
        break;
    case MessageKind::Information:
        QMessageBox::information(parent, title, text);
        break;
    case MessageKind::Confirm:
        QMessageBox::question(parent, title, text, QMessageBox::StandardButtons(QMessageBox::Ok));
        break;
    }
}

namespace {
QFileDialog* makeDialog(QWidget* parent, const FileDialogOptions& o) {
    auto* dialog = new QFileDialog(parent, o.title, o.directory, toQtFilter(o.filter));
    dialog->setDefaultSuffix(o.defaultExtension);
    // A name typed without extension takes that of the chosen filter ("*.pkz"); a filter of
    // several or of any extension leaves the default.
    QObject::connect(
        dialog, &QFileDialog::filterSelected, dialog, [dialog, o](const QString& filter) {
            const QString masks = filter.section(u'(', -1).section(u')', 0, 0).trimmed();
            const bool single = masks.startsWith(QLatin1String("*.")) && !masks.contains(u' ') &&
                                masks.count(u'*') == 1;
            dialog->setDefaultSuffix(single ? masks.mid(2) : o.defaultExtension);
        });
    if (!o.fileName.isEmpty())
        dialog->selectFile(o.fileName);
    return dialog;
}
} // namespace

QString QtUserDialogs::openFile(QWidget* parent, const FileDialogOptions& options) {
    std::unique_ptr<QFileDialog> dialog(makeDialog(parent, options));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().first();
}

QString QtUserDialogs::saveFile(QWidget* parent, const FileDialogOptions& options) {
    std::unique_ptr<QFileDialog> dialog(makeDialog(parent, options));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().first();
}

} // namespace tolvex
