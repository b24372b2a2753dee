// The main window's shell: layout, menu, start-up steps, window presets and the shell commands.
#include "ui/mainwindow/mainform.h"

#include "analysis/stocklists.h"
#include "core/inifile.h"
#include "packaging/zipmaster.h"
#include "ui/about.h"
#include "ui/formpath.h"
#include "ui/mainwindow/packagegrid.h"
#include "ui/mainwindow/windowpreset.h"
#include "ui/userdialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolvex {

namespace {

template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Panels are flat: no outer bevel.
QFrame* panel(QWidget* parent, const char* name) {
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

QBoxLayout* tightLayout(QBoxLayout* layout, int margin = 0) {
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    return layout;
}

// Speed buttons take no keyboard focus.
QToolButton* speedButton(QWidget* parent, const char* name, const char* caption, int left,
                         int top) {
    auto* button = named(new QToolButton(parent), name);
    button->setText(QLatin1String(caption));
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(left, top, 41, 17);
    return button;
}

// Check boxes and push buttons are left out of the Tab order but take focus when clicked.
QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption, int top, bool ticked) {
    auto* box = named(new QCheckBox(QLatin1String(caption), parent), name);
    box->setFocusPolicy(Qt::ClickFocus);
    box->setChecked(ticked);
    box->setGeometry(12, top, 120, 17);
    return box;
}

QPushButton* pushButton(QWidget* parent, const char* name, const char* caption, int top) {
    auto* button = named(new QPushButton(QLatin1String(caption), parent), name);
    button->setFocusPolicy(Qt::ClickFocus);
    button->setGeometry(7, top, 51, 17);
    return button;
}

QListWidget* listBox(QWidget* parent, const char* name, const char* hint) {
    auto* list = named(new QListWidget(parent), name);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setToolTip(QLatin1String(hint));
    return list;
}

QAction* menuItem(QMenu* menu, const char* name, const char* caption) {
    auto* action = named(new QAction(QLatin1String(caption), menu), name);
    menu->addAction(action);
    return action;
}

QStringList listTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

TMainForm::TMainForm(const MainFormServices& services, const QString& programDir, QWidget* parent)
    : QMainWindow(parent), m_services(services) {
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);
    resize(640, 480);
    buildMenu();
    buildLayout();
    connectHandlers();

    // FormCreate. Step 1, the instance guard, runs in main() before any window exists.
    // 2. The program directory, fixed for the run.
    m_state.programDir = programDir;
    // 3.
    SetUpPackageGrid();
    // 4. The directories from the settings file, or the directory setup before the window shows.
    const QString settings = m_state.settingsPath();
    if (QFileInfo::exists(settings)) {
        const IniFile ini(settings);
        m_state.gameInstallDir = ini.readString(kPathSection, kGameInstallDirKey, QString());
        m_state.defaultOutputDir = ini.readString(kPathSection, kDefaultOutputDirKey, QString());
        m_state.defaultMapDir = ini.readString(kPathSection, kDefaultMapDirKey, QString());
    } else {
        MMOptionDirClick();
    }
    // 5. The six lists start empty.
    m_state.stock = StockLists();
    m_state.findings.clear();
    m_state.customList.clear();
    // 6.
    LoadStockLists(m_state.programDir, m_state.stock, dialogs());

    // The windows that live for the whole run.
    setUpListsArea();
    setUpPackagingArea();
}

TMainForm::~TMainForm() = default;

void TMainForm::buildMenu() {
    QMenuBar* bar = menuBar();
    MMFile = named(bar->addMenu(QStringLiteral("&File")), "MMFile");
    MMFileZip = menuItem(MMFile, "MMFileZip", "Make &Zip...");
    N1 = named(MMFile->addSeparator(), "N1");
    MMFileExit = menuItem(MMFile, "MMFileExit", "E&xit");

    MMOption = named(bar->addMenu(QStringLiteral("&Option")), "MMOption");
    MMOptionDir = menuItem(MMOption, "MMOptionDir", "&Directories...");
    MMOptionSfx = menuItem(MMOption, "MMOptionSfx", "Sf&x...");
    MMOptionAutoSfx = menuItem(MMOption, "MMOptionAutoSfx", "&Auto Convert to Sfx");
    MMOptionAutoSfx->setCheckable(true);

    MMWindow = named(bar->addMenu(QStringLiteral("&Window")), "MMWindow");
    MMWindow640 = menuItem(MMWindow, "MMWindow640", "640x480");
    MMWindow800 = menuItem(MMWindow, "MMWindow800", "800x600");
    MMWindow1024 = menuItem(MMWindow, "MMWindow1024", "1024x768");

    MMhelp = named(bar->addMenu(QStringLiteral("&Help")), "MMhelp");
    MMHelpAbout = menuItem(MMhelp, "MMHelpAbout", "About...");
}

void TMainForm::buildLayout() {
    StatusBar = named(new QStatusBar(this), "StatusBar");
    StatusBar->setFixedHeight(19);
    setStatusBar(StatusBar);

    auto* client = new QWidget(this);
    setCentralWidget(client);
    auto* clientLayout = tightLayout(new QHBoxLayout(client));

    // Left column: the map list over its buttons and the scan options.
    PanelL = panel(client, "PanelL");
    PanelL->setFixedWidth(161);
    clientLayout->addWidget(PanelL);
    auto* leftLayout = tightLayout(new QVBoxLayout(PanelL));

    PanelLT = panel(PanelL, "PanelLT");
    leftLayout->addWidget(PanelLT, 1);
    // The map list is kept in its case-insensitive order by the map list commands; Qt's own
    // sorting compares with letter case, so it stays off.
    ListBoxMaps = listBox(PanelLT, "ListBoxMaps", "Map List");
    tightLayout(new QVBoxLayout(PanelLT), 4)->addWidget(ListBoxMaps);

    PanelLB = panel(PanelL, "PanelLB");
    PanelLB->setFixedHeight(210);
    leftLayout->addWidget(PanelLB);
    SpdBtnAdd = speedButton(PanelLB, "SpdBtnAdd", "Add", 8, 6);
    SpdBtnDelete = speedButton(PanelLB, "SpdBtnDelete", "Delete", 60, 6);
    SpdBtnLoad = speedButton(PanelLB, "SpdBtnLoad", "Load", 112, 6);
    SpdBtnClear = speedButton(PanelLB, "SpdBtnClear", "Clear", 60, 26);
    SpdBtnSave = speedButton(PanelLB, "SpdBtnSave", "Save", 112, 26);

    GBCheckFor = named(new QGroupBox(QStringLiteral("Check For"), PanelLB), "GBCheckFor");
    GBCheckFor->setGeometry(4, 48, 153, 78);
    CBSky = checkBox(GBCheckFor, "CBSky", "Sky", 18, true);
    CBSounds = checkBox(GBCheckFor, "CBSounds", "Sounds", 37, true);
    CBTextures = checkBox(GBCheckFor, "CBTextures", "Textures", 56, true);

    GBInclude = named(new QGroupBox(QStringLiteral("Include"), PanelLB), "GBInclude");
    GBInclude->setGeometry(4, 128, 153, 78);
    CBBsp = checkBox(GBInclude, "CBBsp", ".bsp", 18, true);
    CBMap = checkBox(GBInclude, "CBMap", ".map", 37, false);
    CBFileId = checkBox(GBInclude, "CBFileId", ".txt", 56, false);

    // Right area: the package contents over the include list and the preview.
    PanelR = panel(client, "PanelR");
    clientLayout->addWidget(PanelR, 1);
    auto* rightLayout = tightLayout(new QVBoxLayout(PanelR));

    PanelRT = panel(PanelR, "PanelRT");
    rightLayout->addWidget(PanelRT, 1);
    auto* topLayout = tightLayout(new QVBoxLayout(PanelRT));
    PanelRTT = named(new QLabel(QStringLiteral("PACKAGE CONTENTS"), PanelRT), "PanelRTT");
    PanelRTT->setFixedHeight(25);
    PanelRTT->setAlignment(Qt::AlignCenter);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    PanelRTT->setFont(titleFont);
    PanelRTT->setAutoFillBackground(true);
    QPalette silver = PanelRTT->palette();
    silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    PanelRTT->setPalette(silver);
    topLayout->addWidget(PanelRTT);
    SortGridFiles = named(new QTableView(PanelRT), "SortGridFiles");
    topLayout->addWidget(SortGridFiles, 1);
    setUpViewArea();

    PanelRB = panel(PanelR, "PanelRB");
    PanelRB->setFixedHeight(146);
    rightLayout->addWidget(PanelRB);
    auto* bottomLayout = tightLayout(new QHBoxLayout(PanelRB));

    PanelRBL = panel(PanelRB, "PanelRBL");
    bottomLayout->addWidget(PanelRBL, 1);
    auto* includeAreaLayout = tightLayout(new QHBoxLayout(PanelRBL));

    PanelRBLL = panel(PanelRBL, "PanelRBLL");
    includeAreaLayout->addWidget(PanelRBLL, 1);
    auto* includeLayout = tightLayout(new QVBoxLayout(PanelRBLL));
    PanelRBLLT = named(new QLabel(QStringLiteral("Also Include ..."), PanelRBLL), "PanelRBLLT");
    PanelRBLLT->setFixedHeight(25);
    PanelRBLLT->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = font();
    bold.setBold(true);
    PanelRBLLT->setFont(bold);
    includeLayout->addWidget(PanelRBLLT);
    ListBoxInclude = listBox(PanelRBLL, "ListBoxInclude", "Include List");
    includeLayout->addWidget(ListBoxInclude, 1);

    PanelRBLR = panel(PanelRBL, "PanelRBLR");
    PanelRBLR->setFixedWidth(64);
    includeAreaLayout->addWidget(PanelRBLR);
    BtnAdd = pushButton(PanelRBLR, "BtnAdd", "Add", 28);
    BtnDelete = pushButton(PanelRBLR, "BtnDelete", "Delete", 50);
    BtnClear = pushButton(PanelRBLR, "BtnClear", "Clear", 72);
    BtnLoad = pushButton(PanelRBLR, "BtnLoad", "Load", 94);
    BtnSave = pushButton(PanelRBLR, "BtnSave", "Save", 116);

    PanelRBR = named(new QFrame(PanelRB), "PanelRBR");
    PanelRBR->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelRBR->setLineWidth(1);
    PanelRBR->setFixedWidth(143);
    PanelRBR->setToolTip(QStringLiteral("Image Preview"));
    bottomLayout->addWidget(PanelRBR);
    Image = named(new QLabel(PanelRBR), "Image");
    Image->setAlignment(Qt::AlignCenter);
    // The picture is scaled to the panel; it must not make the panel grow.
    Image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    tightLayout(new QVBoxLayout(PanelRBR))->addWidget(Image);
}

void TMainForm::connectHandlers() {
    connect(SpdBtnAdd, &QToolButton::clicked, this, &TMainForm::SpdBtnAddClick);
    connect(SpdBtnDelete, &QToolButton::clicked, this, &TMainForm::SpdBtnDeleteClick);
    connect(SpdBtnClear, &QToolButton::clicked, this, &TMainForm::SpdBtnClearClick);
    connect(SpdBtnLoad, &QToolButton::clicked, this, &TMainForm::SpdBtnLoadClick);
    connect(SpdBtnSave, &QToolButton::clicked, this, &TMainForm::SpdBtnSaveClick);
    for (QCheckBox* box : {CBSky, CBSounds, CBTextures, CBBsp, CBMap})
        connect(box, &QCheckBox::clicked, this, &TMainForm::CBCheckClick);
    connect(CBFileId, &QCheckBox::clicked, this, &TMainForm::CBFileIdClick);

    connect(BtnAdd, &QPushButton::clicked, this, &TMainForm::BtnAddClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TMainForm::BtnDeleteClick);
    connect(BtnClear, &QPushButton::clicked, this, &TMainForm::BtnClearClick);
    connect(BtnLoad, &QPushButton::clicked, this, &TMainForm::BtnLoadClick);
    connect(BtnSave, &QPushButton::clicked, this, &TMainForm::BtnSaveClick);

    connect(MMFileZip, &QAction::triggered, this, &TMainForm::MMFileZipClick);
    connect(MMFileExit, &QAction::triggered, this, &TMainForm::MMFileExitClick);
    connect(MMOptionDir, &QAction::triggered, this, &TMainForm::MMOptionDirClick);
    connect(MMOptionSfx, &QAction::triggered, this, &TMainForm::MMOptionSfxClick);
    connect(MMOptionAutoSfx, &QAction::triggered, this, &TMainForm::MMOptionAutoSfxClick);
    connect(MMWindow640, &QAction::triggered, this, &TMainForm::MMWindow640Click);
    connect(MMWindow800, &QAction::triggered, this, &TMainForm::MMWindow800Click);
    connect(MMWindow1024, &QAction::triggered, this, &TMainForm::MMWindow1024Click);
    connect(MMHelpAbout, &QAction::triggered, this, &TMainForm::MMHelpAboutClick);

    // Grid row 0 is the title row, so a model row is one grid row further down.
    if (QItemSelectionModel* selection = SortGridFiles->selectionModel()) {
        connect(selection, &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current, const QModelIndex&) {
                    if (current.isValid())
                        SortGridFilesSelectCell(current.column(), current.row() + 1);
                });
    }
}

QStringList TMainForm::mapList() const {
    return listTexts(ListBoxMaps);
}
QStringList TMainForm::includeList() const {
    return listTexts(ListBoxInclude);
}

void TMainForm::SetUpPackageGrid() {
    SortGridModel->setColumnCount(4);
    SortGridModel->setRowCount(2);
    const char* titles[] = {"File Name", "Type", "Directory", "Exists"};
    const int widths[] = {110, 48, 230, 2000};
    for (int c = 0; c < 4; ++c)
        SortGridModel->setCell(0, c, QLatin1String(titles[c]));
    for (int c = 0; c < 4; ++c)
        SortGridFiles->setColumnWidth(c, widths[c]);
    MMFileZip->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{SpdBtnClear, SpdBtnDelete, SpdBtnSave,
                                                      BtnClear, BtnDelete, BtnSave})
        w->setEnabled(false);
}

void TMainForm::UpdateMapListButtons() {
    const bool any = ListBoxMaps->count() > 0;
    SpdBtnDelete->setEnabled(any);
    SpdBtnSave->setEnabled(any);
    SpdBtnClear->setEnabled(any);
}

void TMainForm::UpdateIncludeListButtons() {
    const bool any = ListBoxInclude->count() > 0;
    BtnDelete->setEnabled(any);
    BtnSave->setEnabled(any);
    BtnClear->setEnabled(any);
}

void TMainForm::ApplyWindowPreset(int width, int height) {
    QSize screen(width, height);
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screen = primary->size();
    const QRect outer = windowPresetBounds(screen, width, height);
    // The bounds are the outer size, frame and title bar included. The frame is what the window
    // system adds around the inner part (nothing yet before the first show); move() places the
    // frame's corner, also when the window system adds the frame later.
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    resize(outer.size() - frameExtra);
    move(outer.topLeft());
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
    TFormPath setup(m_state, dialogs(), this);
    setup.exec();
}

void TMainForm::MMOptionAutoSfxClick() {
    // The action is checkable, so Qt has already flipped the tick when the menu triggers it;
    // this handler is what a caller without the menu uses.
    if (sender() != MMOptionAutoSfx)
        MMOptionAutoSfx->setChecked(!MMOptionAutoSfx->isChecked());
}

void TMainForm::MMHelpAboutClick() {
    TAboutForm about(this);
    about.exec();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Centred on the screen, at its outer size, when first shown.
    if (!m_shownOnce) {
        m_shownOnce = true;
        ApplyWindowPreset(640, 480);
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // FormClose: free the six lists; closing the main window ends the application.
    m_state.stock.sky.clear();
    m_state.stock.sound.clear();
    m_state.stock.texture.clear();
    m_state.findings.sounds.clear();
    m_state.findings.textures.clear();
    m_state.customList.clear();
    event->accept();
}

} // namespace tolvex
