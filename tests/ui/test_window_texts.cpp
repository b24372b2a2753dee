// Every window, as the program shows it, with the fonts this system has: one font for all of them,
// no text wider or taller than the room its control gives it, no control of a group box on the
// group's title, and every note shown whole. CTest runs this program at 100 % and at 200 %
// (QT_SCALE_FACTOR=2), where the text is measured anew.
#include "core/inifile.h"
#include "session/directories.h"
#include "session/packagesession.h"
#include "support/fakedialogs.h"
#include "support/silentsound.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "ui/about.h"
#include "ui/directorylistbox.h"
#include "ui/forminclude.h"
#include "ui/formnotes.h"
#include "ui/formpath.h"
#include "ui/formpathdlg.h"
#include "ui/formupdate.h"
#include "ui/mainwindow/formleftout.h"
#include "ui/mainwindow/mainform.h"
#include "ui/mainwindow/mainwindowcontext.h"
#include "ui/openmapdialog.h"
#include "ui/progressform.h"
#include "ui/sfxform.h"
#include "ui/windowtext.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <iterator>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace tolvex;

namespace {

// What a window needs to be made, and the window made, shown as the program shows it.
struct Windows {
    Windows() {
        programDir = temp.filePath(QStringLiteral("program"));
        install = temp.filePath(QStringLiteral("q2"));
        QDir().mkpath(programDir);
        writeFile(install + QStringLiteral("/baseq2/maps/demo.bsp"), "x");
        writeFile(programDir + QStringLiteral("/tolvex.ini"),
                  QStringLiteral("[Path]\r\nGameInstallDir=%1\r\nDefaultOutputDir=%2\r\n"
                                 "DefaultMapDir=%1/baseq2/maps\r\n")
                      .arg(install, temp.path())
                      .toLocal8Bit());
        directories.programDir = programDir;
        directories.readFromSettings();
    }

    // Makes the window of that name and shows it.
    QWidget* show(const QString& name) {
        if (name == QLatin1String("main window")) {
            MainFormServices services{&dialogs, &sound};
            window.reset(new TMainForm(services, programDir));
        } else if (name == QLatin1String("main window, search on")) {
            // The notes line and the summary show: a map whose model lies outside the game.
            IniFile(programDir + QStringLiteral("/tolvex.ini"))
                .writeString(QStringLiteral("Scan"), QStringLiteral("Extended"),
                             QStringLiteral("1"));
            writeFile(install + QStringLiteral("/baseq2/maps/odd.map"),
                      "{\n\"classname\" \"worldspawn\"\n\"model\" \"../../far.md2\"\n}\n");
            MainFormServices services{&dialogs, &sound};
            auto* form = new TMainForm(services, programDir);
            window.reset(form);
            form->session().addMapName(QStringLiteral("odd.map"));
            form->ScanMapList();
            form->RefreshPackageView();
            if (child<QWidget>(form, "NotesLine")->isHidden() ||
                child<QWidget>(form, "LabelSummary")->isHidden())
                qFatal("the search's notes and summary do not show");
        } else if (name == QLatin1String("search notes")) {
            window.reset(new TFormNotes({QStringLiteral("odd.map: \"../../far.md2\" (entity 0 "
                                                        "worldspawn model) points outside the "
                                                        "game folder and is left out."),
                                         QStringLiteral("Damaged pak file pak1.pak left out.")}));
        } else if (name == QLatin1String("left-out files")) {
            session.leaveOut({QStringLiteral("/baseq2/textures/city/wall.wal")});
            session.addExclusion(QStringLiteral("/baseq2/env/*.tga"));
            window.reset(new TFormLeftOut(context));
        } else if (name == QLatin1String("directory setup")) {
            window.reset(new TFormPath(directories, dialogs));
        } else if (name == QLatin1String("install picker")) {
            window.reset(new TFormPathDlg(QLatin1String(TFormPathDlg::kInstallCaption), dialogs));
        } else if (name == QLatin1String("directory picker")) {
            window.reset(new TFormPathDlg(QStringLiteral("Select Default Map Directory"), dialogs));
        } else if (name == QLatin1String("about box")) {
            window.reset(new TAboutForm);
        } else if (name == QLatin1String("map picker")) {
            window.reset(new TOpenMapDialog);
        } else if (name.startsWith(QLatin1String("include dialog"))) {
            auto* include = new TFormInclude(install, dialogs);
            window.reset(include);
            if (name.endsWith(QLatin1String("outside")))
                child<DirectoryListBox>(include, "DirectoryListBox")->setDirectory(temp.path());
        } else if (name == QLatin1String("scan progress")) {
            auto* update = new TFormUpdate;
            window.reset(update);
            update->begin(QStringLiteral("Updating Custom List"), QStringLiteral("Updating file:"),
                          2);
        } else if (name == QLatin1String("packing progress")) {
            window.reset(new TProgressForm(nullptr));
        } else if (name == QLatin1String("sfx options")) {
            window.reset(new TSfxForm(programDir, dialogs, customIconPath, nullptr));
        } else {
            qFatal("no window %s", qPrintable(name));
        }
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("%s does not show", qPrintable(name));
        QCoreApplication::processEvents();
        return window.get();
    }

    QTemporaryDir temp;
    QString programDir, install, customIconPath;
    WorkingDirectories directories;
    FakeUserDialogs dialogs;
    SilentSound sound;
    PackageSession session{dialogs};
    MainWindowContext context{session, dialogs, &sound, QString()};
    std::unique_ptr<QWidget> window;
};

// The text as drawn: "&" marks an access key and takes no room ("&&" is one "&").
QString shownText(QString text) {
    text.replace(QLatin1String("&&"), QChar(0x1));
    text.remove(u'&');
    text.replace(QChar(0x1), u'&');
    return text;
}

// Each line of `text` in the control's font against the room given; a problem when it does
// not fit.
void fit(QStringList& problems, const QWidget* control, const QString& text, const QRect& room) {
    const QFontMetricsF metrics(control->font(), control);
    const QStringList lines = shownText(text).split(u'\n');
    qreal widest = 0;
    for (const QString& line : lines)
        widest = qMax(widest, metrics.horizontalAdvance(line));
    const qreal height = lines.size() * metrics.height();
    if (widest > room.width() || height > room.height())
        problems << QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
                        .arg(control->objectName(), text)
                        .arg(widest)
                        .arg(height)
                        .arg(room.width())
                        .arg(room.height());
}

// Where a button's style draws its text: beside the indicator of a check box or radio button,
// inside the frame of a push button or tool button.
QRect textRoomOf(const QAbstractButton* button) {
    const QStyle* style = button->style();
    if (auto* tool = qobject_cast<const QToolButton*>(button)) {
        QStyleOptionToolButton option;
        option.initFrom(tool);
        option.text = tool->text();
        option.subControls = QStyle::SC_ToolButton;
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, tool);
        return style->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, tool)
            .adjusted(frame, frame, -frame, -frame);
    }
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QStyle::SubElement contents =
        qobject_cast<const QCheckBox*>(button)      ? QStyle::SE_CheckBoxContents
        : qobject_cast<const QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                                    : QStyle::SE_PushButtonContents;
    return style->subElementRect(contents, &option, button);
}

// The room each kind of control gives its text, as the style draws it.
QStringList textsThatDoNotFit(const QWidget* window) {
    QStringList problems;
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(window))
            continue;
        const QStyle* style = control->style();
        if (auto* label = qobject_cast<const QLabel*>(control)) {
            if (label->text().isEmpty() || label->wordWrap())
                continue;
            const int m = label->margin();
            fit(problems, label, label->text(), label->contentsRect().adjusted(m, m, -m, -m));
        } else if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
            fit(problems, button, button->text(), textRoomOf(button));
        } else if (auto* group = qobject_cast<const QGroupBox*>(control)) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.lineWidth = 1;
            option.textAlignment = group->alignment();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect label = style->subControlRect(QStyle::CC_GroupBox, &option,
                                                      QStyle::SC_GroupBoxLabel, group);
            // The title starts where the style puts it and has the rest of the group's width.
            fit(problems, group, group->title(),
                QRect(label.left(), label.top(), group->width() - label.left(), label.height()));
        }
    }
    return problems;
}

QString placeText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Controls that reach out of the room their parent gives: a group box's inside below its title
// and within its frame, any other parent's whole area (a layout that ran out of room).
QStringList controlsOutsideTheirPlace(const QWidget* window) {
    QStringList problems;
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        const QWidget* parent = control->parentWidget();
        if (control->isWindow() || !control->isVisibleTo(window) || !parent)
            continue;
        const auto* group = qobject_cast<const QGroupBox*>(parent);
        const QRect room = group ? group->contentsRect() : parent->rect();
        if (!room.contains(control->geometry()))
            problems << QStringLiteral("%1 at %2 in %3 whose room is %4")
                            .arg(control->objectName(), placeText(control->geometry()),
                                 parent->objectName(), placeText(room));
    }
    return problems;
}

// Read-only texts (notes, help) that need scrolling to be read whole.
QStringList notesNotShownWhole(const QWidget* window) {
    QStringList problems;
    for (const QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>()) {
        const auto* edit = qobject_cast<const QTextEdit*>(area);
        const auto* plain = qobject_cast<const QPlainTextEdit*>(area);
        if (!area->isVisibleTo(window) ||
            !((edit && edit->isReadOnly()) || (plain && plain->isReadOnly())))
            continue;
        const int down = area->verticalScrollBar()->maximum();
        const int across = area->horizontalScrollBar()->maximum();
        if (down > 0 || across > 0)
            problems << QStringLiteral("%1 scrolls %2 down and %3 across")
                            .arg(area->objectName())
                            .arg(down)
                            .arg(across);
    }
    return problems;
}

// One font for all windows, the one the program sets for its message boxes too.
QStringList notTheWindowFont(const QWidget* window) {
    if (window->font() == windowFont())
        return {};
    return {QStringLiteral("the window's font is %1").arg(window->font().toString())};
}

const struct {
    const char* name;
    QStringList (*problems)(const QWidget* window);
} kChecks[] = {
    {"one font", notTheWindowFont},
    {"texts fit", textsThatDoNotFit},
    // No control of a group box sits on the group's title.
    {"controls in place", controlsOutsideTheirPlace},
    {"notes whole", notesNotShownWhole},
};

} // namespace

class TestWindowTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        qInfo("scale %s, window font %s %gpt (%d px)", qgetenv("QT_SCALE_FACTOR").constData(),
              qPrintable(QFontInfo(windowFont()).family()), windowFont().pointSizeF(),
              QFontInfo(windowFont()).pixelSize());
    }

    // Each check on each window, every problem of a window named in one failure.
    void everyWindowAndCheck_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("check");
        for (int check = 0; check < int(std::size(kChecks)); ++check)
            for (const char* window :
                 {"main window", "main window, search on", "directory setup", "install picker",
                  "directory picker", "about box", "map picker", "include dialog",
                  "include dialog outside", "scan progress", "packing progress", "sfx options",
                  "search notes", "left-out files"})
                QTest::addRow("%s: %s", window, kChecks[check].name)
                    << QString::fromLatin1(window) << check;
    }
    void everyWindowAndCheck() {
        QFETCH(QString, window);
        QFETCH(int, check);
#ifdef Q_OS_WIN
        // The layout's sizes are made for Windows' own 8-point MS Sans Serif, 13 pixels high;
        // wine has only taller stand-ins (its own MS Sans Serif is 16). Under wine the windows
        // are looked at on screenshots instead.
        if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") &&
            QFontMetrics(windowFont()).height() > 13)
            QSKIP("wine's stand-in for MS Sans Serif is taller than Windows' own");
#endif
        Windows windows;
        const QStringList problems = kChecks[check].problems(windows.show(window));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    // The help text of the options wraps at its box and is set in the window's font.
    void sfxHelpWrapsInTheWindowFont() {
        Windows windows;
        auto* form = static_cast<TSfxForm*>(windows.show(QStringLiteral("sfx options")));
        QCOMPARE(child<QPlainTextEdit>(form, "Memo1")->font(), form->font());
        QCOMPARE(child<QPlainTextEdit>(form, "Memo1")->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(child<QPlainTextEdit>(form, "Memo1")->geometry().size(), QSize(345, 161));
    }
};

QTEST_MAIN(TestWindowTexts)
#include "test_window_texts.moc"
