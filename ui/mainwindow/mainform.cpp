#include "ui/mainwindow/mainform.h"

#include "session/archivetypes.h"
#include "session/scansettings.h"
#include "ui/about.h"
#include "ui/formpath.h"
#include "ui/formupdate.h"
#include "ui/mainwindow/includelistpanel.h"
#include "ui/mainwindow/maplistpanel.h"
#include "ui/mainwindow/packagepanel.h"
#include "ui/mainwindow/panelwidgets.h"
#include "ui/mainwindow/windowpreset.h"
#include "ui/outerbounds.h"
#include "ui/progressform.h"
#include "ui/sfxform.h"
#include "ui/userdialogs.h"
#include "ui/windowtext.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

namespace tolvex {

namespace {
QAction* menuItem(QMenu* menu, const char* name, const char* caption) {
    auto* action = new QAction(QLatin1String(caption), menu);
    action->setObjectName(QLatin1String(name));
    menu->addAction(action);
    return action;
}

// The scan and the refresh report to the given progress, else to the window's own.
ScanProgress& scanProgressOf(const MainFormServices& services, TFormUpdate* own) {
    return services.scanProgress ? *services.scanProgress : *own;
}

QMenu* menu(QMenuBar* bar, const char* name, const char* caption) {
    QMenu* menu = bar->addMenu(QLatin1String(caption));
    menu->setObjectName(QLatin1String(name));
    return menu;
}
} // namespace

TMainForm::TMainForm(const MainFormServices& services, const QString& programDir, QWidget* parent)
    : QMainWindow(parent), m_services(services),
      m_session(*services.dialogs), m_context{m_session, *services.dialogs, services.sound,
                                              QString()} {
    m_session.setKeepingNotesApart(true);
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    setFont(windowFont());
    resize(640, 480);
    // Centred on the screen at its outer size from the first show on.
    placeWhenFramed(this, [this] { ApplyWindowPreset(640, 480); });
    buildMenu();
    buildLayout();
    connectHandlers();

    // FormCreate. Step 1, the instance guard, runs in main() before any window exists.
    // 2. The program directory, fixed for the run.
    WorkingDirectories& dirs = m_session.directories();
    dirs.programDir = programDir;
    // 3.
    SetUpPackageGrid();
    // 4. The directories from the settings file, or the directory setup before the window shows.
    if (QFileInfo::exists(dirs.settingsPath()))
        dirs.readFromSettings();
    else
        MMOptionDirClick();
    readScanSettings(dirs.settingsPath(), m_session.options(), m_context.dialogs);
    m_extended->setChecked(m_session.options().extended);
    showSearchStatus();
    // 5. The six lists start empty. 6.
    m_session.freeLists();
    m_session.loadStockLists();

    // The windows that live for the whole run.
    m_mapListPanel->createMapPicker();
    m_formUpdate = new TFormUpdate(this);
}

TMainForm::~TMainForm() = default;

void TMainForm::buildMenu() {
    QMenuBar* bar = menuBar();
    m_fileMenu = menu(bar, "MMFile", "&File");
    m_makeZip = menuItem(m_fileMenu, "MMFileZip", "Make &Zip...");
    m_fileMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
    m_exit = menuItem(m_fileMenu, "MMFileExit", "E&xit");

    m_optionMenu = menu(bar, "MMOption", "&Option");
    m_directories = menuItem(m_optionMenu, "MMOptionDir", "&Directories...");
    m_sfx = menuItem(m_optionMenu, "MMOptionSfx", "Sf&x...");
    m_autoSfx = menuItem(m_optionMenu, "MMOptionAutoSfx", "&Auto Convert to Sfx");
    m_autoSfx->setCheckable(true);
    m_extended = menuItem(m_optionMenu, "MMOptionExtended", "&Extended Search");
    m_extended->setCheckable(true);

    m_windowMenu = menu(bar, "MMWindow", "&Window");
    m_window640 = menuItem(m_windowMenu, "MMWindow640", "640x480");
    m_window800 = menuItem(m_windowMenu, "MMWindow800", "800x600");
    m_window1024 = menuItem(m_windowMenu, "MMWindow1024", "1024x768");

    m_helpMenu = menu(bar, "MMhelp", "&Help");
    m_about = menuItem(m_helpMenu, "MMHelpAbout", "About...");
}

void TMainForm::buildLayout() {
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusBar->setFixedHeight(19);
    setStatusBar(m_statusBar);
    m_summary = new QLabel(m_statusBar);
    m_summary->setObjectName(QStringLiteral("LabelSummary"));
    // Some styles draw a line after each permanent part of the status bar: room before it.
    m_summary->setContentsMargins(0, 0, 4, 0);
    m_missingOnly = new QCheckBox(QStringLiteral("Missing only"), m_statusBar);
    m_missingOnly->setObjectName(QStringLiteral("CBMissingOnly"));
    m_missingOnly->setFocusPolicy(Qt::ClickFocus);
    m_statusBar->addPermanentWidget(m_summary);
    m_statusBar->addPermanentWidget(m_missingOnly);
    m_summary->hide();
    m_missingOnly->hide();

    auto* client = new QWidget(this);
    setCentralWidget(client);
    auto* clientLayout = tightLayout(new QHBoxLayout(client));

    // Left: the map list over its buttons and the scan options.
    m_mapListPanel = new MapListPanel(m_context, client);
    clientLayout->addWidget(m_mapListPanel);

    // Right: the package contents over the include list and the preview.
    QFrame* right = flatPanel(client, "PanelR");
    clientLayout->addWidget(right, 1);
    auto* rightLayout = tightLayout(new QVBoxLayout(right));
    QFrame* bottom = flatPanel(right, "PanelRB");
    m_packagePanel = new PackagePanel(m_context, right, bottom);
    rightLayout->addWidget(m_packagePanel, 1);
    bottom->setFixedHeight(146);
    rightLayout->addWidget(bottom);
    auto* bottomLayout = tightLayout(new QHBoxLayout(bottom));
    m_includeListPanel = new IncludeListPanel(m_context, bottom);
    bottomLayout->addWidget(m_includeListPanel, 1);
    bottomLayout->addWidget(m_packagePanel->previewBox());
}

void TMainForm::connectHandlers() {
    connect(m_mapListPanel, &MapListPanel::mapListChanged, this, &TMainForm::followMapListChange);
    connect(m_mapListPanel, &MapListPanel::optionClicked, this, &TMainForm::rescanIfMaps);
    connect(m_includeListPanel, &IncludeListPanel::packageChanged, this,
            &TMainForm::RefreshPackageView);
    connect(m_packagePanel, &PackagePanel::packageChanged, this, &TMainForm::RefreshPackageView);
    // The tick and the grid's "Missing Only" are one switch.
    QAction* missingOnly = m_packagePanel->missingOnlyAction();
    connect(m_missingOnly, &QCheckBox::toggled, missingOnly, &QAction::setChecked);
    connect(missingOnly, &QAction::toggled, m_missingOnly, &QCheckBox::setChecked);

    connect(m_makeZip, &QAction::triggered, this, &TMainForm::MMFileZipClick);
    connect(m_exit, &QAction::triggered, this, &TMainForm::MMFileExitClick);
    connect(m_directories, &QAction::triggered, this, &TMainForm::MMOptionDirClick);
    connect(m_sfx, &QAction::triggered, this, &TMainForm::MMOptionSfxClick);
    connect(m_autoSfx, &QAction::triggered, this, &TMainForm::MMOptionAutoSfxClick);
    connect(m_extended, &QAction::triggered, this, &TMainForm::MMOptionExtendedClick);
    // With the extended search on, the status bar says why the selected file is in the package.
    connect(m_packagePanel, &PackagePanel::rowSelected, this, [this](const QString& reasons) {
        if (m_session.options().extended)
            m_statusBar->showMessage(QString(reasons).replace(u'\n', QStringLiteral("; ")));
    });
    connect(m_window640, &QAction::triggered, this, &TMainForm::MMWindow640Click);
    connect(m_window800, &QAction::triggered, this, &TMainForm::MMWindow800Click);
    connect(m_window1024, &QAction::triggered, this, &TMainForm::MMWindow1024Click);
    connect(m_about, &QAction::triggered, this, &TMainForm::MMHelpAboutClick);
}

void TMainForm::SetUpPackageGrid() {
    m_packagePanel->setUpGrid();
    m_makeZip->setEnabled(false);
    m_mapListPanel->disableListButtons();
    m_includeListPanel->disableListButtons();
}

void TMainForm::followMapListChange(bool clearPreview) {
    m_mapListPanel->UpdateMapListButtons();
    ScanMapList();
    RefreshPackageView();
    if (clearPreview)
        ClearPreview();
}

void TMainForm::rescanIfMaps() {
    if (!m_session.mapList().isEmpty())
        followMapListChange(false);
}

void TMainForm::ScanMapList() {
    m_mapListPanel->removeScannedOut(m_session.rescan(scanProgressOf(m_services, m_formUpdate)));
    // The extended search's notes of this scan go to the notes line, not into boxes.
    m_packagePanel->showNotes(m_session.searchNotes());
}

void TMainForm::RefreshPackageView() {
    UpdateZipCommand();
    // The reasons shown are those of the row the refresh selects, if any.
    if (m_session.options().extended)
        m_statusBar->clearMessage();
    const QStringList warnings =
        m_packagePanel->refresh(m_session.customList(), m_session.directories().gameInstallDir,
                                scanProgressOf(m_services, m_formUpdate));
    m_summary->setText(m_packagePanel->summary().text());
    // A "No" that only a file's name causes is said, once a run: the view is refreshed after
    // every list command.
    for (const QString& warning : warnings) {
        if (m_shownWarnings.contains(warning))
            continue;
        m_shownWarnings.insert(warning);
        m_context.dialogs.showMessage(MessageKind::Warning, warning);
    }
}

void TMainForm::showSearchStatus() {
    const bool on = m_session.options().extended;
    m_packagePanel->setSummarizing(on);
    m_summary->setVisible(on);
    m_missingOnly->setVisible(on);
}

void TMainForm::UpdateZipCommand() {
    m_makeZip->setEnabled(!m_session.customList().isEmpty());
}

void TMainForm::ClearPreview() {
    if (m_session.mapList().isEmpty())
        m_packagePanel->clearPicture();
}

void TMainForm::ApplyWindowPreset(int width, int height) {
    QSize screen(width, height);
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screen = primary->size();
    // The bounds are the outer size, frame and title bar included.
    setOuterBounds(this, windowPresetBounds(screen, width, height));
}

void TMainForm::MMWindow640Click() {
    ApplyWindowPreset(640, 480);
}
void TMainForm::MMWindow800Click() {
    ApplyWindowPreset(800, 600);
}
void TMainForm::MMWindow1024Click() {
    ApplyWindowPreset(1024, 768);
}

void TMainForm::MMFileExitClick() {
    close();
}

void TMainForm::MMOptionDirClick() {
    TFormPath setup(m_session.directories(), m_context.dialogs, this);
    setup.exec();
}

void TMainForm::MMOptionAutoSfxClick() {
    // The action is checkable, so Qt has already flipped the tick when the menu triggers it;
    // this handler is what a caller without the menu uses.
    if (sender() != m_autoSfx)
        m_autoSfx->setChecked(!m_autoSfx->isChecked());
}

void TMainForm::MMOptionExtendedClick() {
    if (sender() != m_extended)
        m_extended->setChecked(!m_extended->isChecked());
    m_session.options().extended = m_extended->isChecked();
    showSearchStatus();
    if (!m_session.options().extended) {
        m_statusBar->clearMessage();
        m_packagePanel->showNotes({});
    }
    runGuarded(m_context.dialogs, [this] {
        writeExtendedSetting(m_session.directories().settingsPath(), m_extended->isChecked());
    });
    rescanIfMaps();
}

void TMainForm::MMHelpAboutClick() {
    TAboutForm about(this);
    about.exec();
}

void TMainForm::MMOptionSfxClick() {
    TSfxForm form(m_session.directories().programDir, m_context.dialogs, m_customIconPath, this);
    form.exec();
}

void TMainForm::packProgress(ProgressType, const PackProgressUpdate& update) {
    ZipMasterProgress(update);
}

void TMainForm::ZipMasterProgress(const PackProgressUpdate& update) {
    if (m_progressForm)
        m_progressForm->apply(update);
    // The window system handles what is pending, so that the window repaints and Cancel can be
    // pressed.
    QCoreApplication::processEvents();
}

void TMainForm::MMFileZipClick() {
    FileDialogOptions options;
    options.title = QStringLiteral("Save to ...");
    // The zip, then the types we add (a pack relative to the game folder, to drop into it).
    options.filter = makeZipFilter(m_autoSfx->isChecked());
    options.defaultExtension = QStringLiteral("zip");
    options.directory = m_session.directories().defaultOutputDir;
    const ChosenFile chosen = m_context.runSaveDialog(this, options);
    if (chosen.path.isEmpty())
        return;

    // The progress window is modal: while packing runs the main window takes no commands.
    auto* form = new TProgressForm(this);
    m_progressForm = form;
    connect(form, &TProgressForm::cancelRequested, this, [this] { m_session.cancelPacking(); });
    m_statusBar->showMessage(QStringLiteral("Packing..."));
    form->setWindowModality(Qt::ApplicationModal);
    form->show();

    PackRequest request = packRequestFor(chosen.path, chosen.type);
    request.convertToSfx = m_autoSfx->isChecked();
    const PackOutcome outcome = m_session.pack(request, this);

    m_progressForm = nullptr;
    form->hide();
    delete form;
    m_statusBar->clearMessage();
    m_context.dialogs.showDetailedMessage(outcome.kind, outcome.message, outcome.details);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // FormClose: free the six lists; closing the main window ends the application.
    m_session.freeLists();
    event->accept();
}

} // namespace tolvex
