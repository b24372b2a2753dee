#include "ui/userdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <memory>

namespace tolvex {

namespace {
// The display texts and the masks (";" between them) of a filter's pairs.
struct FilterPair {
    QString display;
    QString masks;
};
QList<FilterPair> filterPairs(const QString& pairs) {
    const QStringList parts = pairs.split(u'|');
    QList<FilterPair> out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out.append({parts[i], parts[i + 1]});
    return out;
}
} // namespace

QStringList toQtFilters(const QString& pairs) {
    QStringList filters;
    for (const FilterPair& pair : filterPairs(pairs))
        filters << pair.display + QStringLiteral(" (") + QString(pair.masks).replace(u';', u' ') +
                       u')';
    return filters;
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

void QtUserDialogs::showDetailedMessage(MessageKind kind, const QString& text,
                                        const QString& details) {
    if (details.isEmpty()) {
        showMessage(kind, text);
        return;
    }
    const QMessageBox::Icon icon = kind == MessageKind::Warning       ? QMessageBox::Warning
                                   : kind == MessageKind::Information ? QMessageBox::Information
                                   : kind == MessageKind::Confirm     ? QMessageBox::Question
                                                                      : QMessageBox::Critical;
    QMessageBox box(icon, messageKindTitle(kind),
                    kind == MessageKind::Unexpected ? unexpectedErrorText(text) : text,
                    QMessageBox::Ok, QApplication::activeWindow());
    // Shown behind the box's "Show Details..." button, in a read-only text that can be copied.
    box.setDetailedText(details);
    box.exec();
}

QFileDialog* fileDialog(QWidget* parent, const FileDialogOptions& o) {
    auto* dialog = new QFileDialog(parent, o.title, o.directory);
    // The display texts as given (they name their masks already); the masks Qt filters by go in
    // brackets after them, which this option keeps out of sight.
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    dialog->setNameFilters(toQtFilters(o.filter));
    dialog->setDefaultSuffix(o.defaultExtension);
    // A name typed without extension takes that of the chosen type ("*.pkz"); a type of several
    // or of any extension leaves the default.
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, o] {
        const QList<FilterPair> pairs = filterPairs(o.filter);
        const int type = chosenFilterType(*dialog, o);
        const QString masks = type < pairs.size() ? pairs[type].masks : QString();
        const bool single = masks.startsWith(QLatin1String("*.")) && !masks.contains(u';') &&
                            masks.count(u'*') == 1;
        dialog->setDefaultSuffix(single ? masks.mid(2) : o.defaultExtension);
    });
    if (!o.fileName.isEmpty())
        dialog->selectFile(o.fileName);
    return dialog;
}

int chosenFilterType(const QFileDialog& dialog, const FileDialogOptions& options) {
    // Qt names the chosen filter with or without its hidden masks, as its dialog helper does.
    const QString chosen = dialog.selectedNameFilter();
    const QList<FilterPair> pairs = filterPairs(options.filter);
    const QStringList filters = toQtFilters(options.filter);
    for (int i = 0; i < pairs.size(); ++i)
        if (chosen == filters[i] || chosen == pairs[i].display.simplified())
            return i;
    return 0;
}

QString QtUserDialogs::openFile(QWidget* parent, const FileDialogOptions& options) {
    std::unique_ptr<QFileDialog> dialog(fileDialog(parent, options));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().first();
}

ChosenFile QtUserDialogs::saveFile(QWidget* parent, const FileDialogOptions& options) {
    std::unique_ptr<QFileDialog> dialog(fileDialog(parent, options));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return {dialog->selectedFiles().first(), chosenFilterType(*dialog, options)};
}

} // namespace tolvex
