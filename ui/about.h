#pragma once
// The About box: the program's name and version, and links to its home page, its download page
// and its author.

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace tolvex {

// The project's addresses, kept here and nowhere else.
namespace TolvexLinks {
inline const char* const kHomePage = "https://tolvex.example.org/";
inline const char* const kDownloadPage = "https://tolvex.example.org/download/";
inline const char* const kAuthorMail = "mailto:team@tolvex.example.org";
} // namespace TolvexLinks

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    // Hands a link's target to the platform's shell with the verb "open", the box as owner; the
    // shell's result is not looked at. Tests put a recorder in its place.
    using LinkOpener = std::function<void(QWidget* owner, const QString& target)>;
    static void openWithShell(QWidget* owner, const QString& target);

    explicit TAboutForm(QWidget* parent = nullptr, LinkOpener openLink = openWithShell);

    // The program's logo, 340 by 128, drawn at run time.
    static QPixmap drawLogo();

    void LogoClick();
    void Label4Click();
    void Label3Click();
    void BtnOKClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls, each with its name as objectName.
    QLabel *Logo = nullptr, *Software = nullptr, *Label1 = nullptr, *Label2 = nullptr,
           *Label5 = nullptr, *Author = nullptr, *Label4 = nullptr;
    QPushButton* BtnOK = nullptr;
    LinkOpener m_openLink;
};

} // namespace tolvex
