// The main window's packing run and self-extractor options.
#include "ui/mainwindow/mainform.h"

#include "packaging/packprogress.h"
#include "packaging/packrun.h"
#include "packaging/zipmaster.h"
#include "ui/progressform.h"
#include "ui/sfxform.h"
#include "ui/userdialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QStatusBar>

namespace tolvex {

namespace {

// The byte counters live for the whole run of the program, as the progress handler expects.
PackProgress packProgress;

// OnProgress of the archive component: shows the report on the progress window, then lets the
// window system handle what is pending so that the window repaints and Cancel can be pressed.
void ZipMasterProgress(ProgressType type, const QString& fileName, qint64 size) {
    const PackProgressUpdate update = packProgress.report(type, fileName, size);
    if (ProgressForm)
        ProgressForm->apply(update);
    QCoreApplication::processEvents();
}

} // namespace

void TMainForm::setUpPackagingArea() {
    zipMaster = std::make_unique<ZipMaster>();
    zipMaster->OnProgress = &ZipMasterProgress;
}

void TMainForm::MMFileZipClick() {
    FileDialogOptions options;
    options.title = QStringLiteral("Save to ...");
    options.filter = QStringLiteral("Zip Files (*.zip)|*.zip");
    options.defaultExtension = QStringLiteral("zip");
    options.directory = m_state.defaultOutputDir;
    options.fileName = saveDialogFileName;
    options.confirmOverwrite = true;
    const QString chosen = dialogs().saveFile(this, options);
    if (chosen.isEmpty())
        return;
    saveDialogFileName = chosen;

    PackJob job;
    job.archivePath = withDefaultExtension(chosen, QStringLiteral("zip"));
    job.installDir = m_state.gameInstallDir;
    job.entries = m_state.customList.toStringList();
    job.withFileId = CBFileId->isChecked();
    job.convertToSfx = MMOptionAutoSfx->isChecked();
    job.programDir = m_state.programDir;

    // The progress window is modal: while packing runs the main window takes no commands.
    auto* form = new TProgressForm(this);
    ProgressForm = form;
    connect(form, &TProgressForm::cancelRequested, this, [this] { zipMaster->Cancel(); });
    StatusBar->showMessage(QStringLiteral("Packing..."));
    form->setWindowModality(Qt::ApplicationModal);
    form->show();

    const PackOutcome outcome = runPackaging(*zipMaster, job);

    ProgressForm = nullptr;
    form->hide();
    delete form;
    StatusBar->clearMessage();
    dialogs().showMessage(outcome.kind, outcome.message);
}

void TMainForm::MMOptionSfxClick() {
    TSfxForm form(m_state.programDir, dialogs(), this);
    form.exec();
}

} // namespace tolvex
