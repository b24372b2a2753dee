// The real main window with the keyboard alone: the Tab order over the lists and the grid, and
// the menus opened and walked with their access keys.
#include "support/fakedialogs.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "ui/mainwindow/mainform.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

namespace {
// The access key of a caption ("E&xit" -> 'x'), lower case; none when it has no "&".
QChar accessKey(const QString& caption) {
    const qsizetype at = caption.indexOf(u'&');
    return at >= 0 && at + 1 < caption.size() ? caption.at(at + 1).toLower() : QChar();
}
} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

    QTemporaryDir m_programDir;
    FakeUserDialogs m_dialogs;
    std::unique_ptr<TMainForm> m_form;

private slots:
    void init() {
        // A settings file, so that no directory setup opens before the window.
        writeFile(m_programDir.filePath("tolvex.ini"), "[Path]\r\n");
        MainFormServices services;
        services.dialogs = &m_dialogs;
        m_form = std::make_unique<TMainForm>(services, m_programDir.path());
        m_form->show();
        // A busy display may let the first asking pass unanswered.
        bool active = false;
        for (int attempt = 0; attempt < 3 && !active; ++attempt) {
            m_form->activateWindow();
            QApplication::setActiveWindow(m_form.get());
            active = QTest::qWaitForWindowActive(m_form.get());
        }
        QVERIFY(active);
    }
    void cleanup() { m_form.reset(); }

    // Tab walks the map list, the package contents and the include list, and comes round again;
    // the buttons and check boxes stay out of it, as the window is laid out to behave.
    void tabOrder() {
        child<QListWidget>(m_form, "ListBoxMaps")->setFocus(Qt::TabFocusReason);
        QStringList order{QApplication::focusWidget()->objectName()};
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order,
                 QStringList({"ListBoxMaps", "SortGridFiles", "ListBoxInclude", "ListBoxMaps"}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ListBoxInclude"));
    }

    // Every menu has an access key, no key is used twice in one menu bar or menu, and Alt with
    // the menu's key opens it.
    void accessKeys() {
        QMenuBar* bar = m_form->menuBar();
        QList<QChar> menuKeys;
        for (QAction* menuAction : bar->actions()) {
            const QChar key = accessKey(menuAction->text());
            QVERIFY2(!key.isNull(), qPrintable(menuAction->text()));
            QVERIFY2(!menuKeys.contains(key), qPrintable(menuAction->text()));
            menuKeys << key;
            QList<QChar> itemKeys;
            for (QAction* item : menuAction->menu()->actions()) {
                if (item->isSeparator())
                    continue;
                // The window sizes and "About..." have none: the arrow keys reach them.
                const QChar itemKey = accessKey(item->text());
                QVERIFY2(itemKey.isNull() || !itemKeys.contains(itemKey), qPrintable(item->text()));
                itemKeys << itemKey;
            }
        }
        QCOMPARE(menuKeys, QList<QChar>({'f', 'o', 'w', 'h'}));

        child<QListWidget>(m_form, "ListBoxMaps")->setFocus();
        QTest::keyClick(m_form.get(), Qt::Key_O, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(),
                     static_cast<QWidget*>(child<QMenu>(m_form, "MMOption")));
        // Within the open menu the item's key chooses it: "&Auto Convert to Sfx" flips its tick.
        QVERIFY(!child<QAction>(m_form, "MMOptionAutoSfx")->isChecked());
        QTest::keyClick(child<QMenu>(m_form, "MMOption"), Qt::Key_A);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY(child<QAction>(m_form, "MMOptionAutoSfx")->isChecked());
    }

    // The list commands from the keyboard: with the focus in a list, Delete, Ctrl+S and Ctrl+O do
    // what its buttons do; Delete and Save only while their buttons are enabled.
    void listCommandKeys() {
        QListWidget* rules = child<QListWidget>(m_form, "ListBoxInclude");
        rules->setFocus(Qt::TabFocusReason);
        QTest::keyClick(rules, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(m_dialogs.saveRequests.isEmpty()); // nothing to save yet

        m_form->session().addFileRule(QStringLiteral("/baseq2/a.txt"));
        m_form->session().addFileRule(QStringLiteral("/baseq2/b.txt"));
        includeListPanel(m_form)->showIncludeList();
        includeListPanel(m_form)->UpdateIncludeListButtons();
        rules->item(0)->setSelected(true);
        QTest::keyClick(rules, Qt::Key_Delete);
        QCOMPARE(m_form->session().includeList(), QStringList{"/baseq2/b.txt"});

        QTest::keyClick(rules, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_dialogs.saveRequests.size(), 1);
        QCOMPARE(m_dialogs.saveRequests.last().title, QStringLiteral("Save Include List To..."));

        child<QListWidget>(m_form, "ListBoxMaps")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(child<QListWidget>(m_form, "ListBoxMaps"), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(m_dialogs.openRequests.size(), 1);
        QCOMPARE(m_dialogs.openRequests.last().title, QStringLiteral("Load Map List From..."));
    }
};

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
