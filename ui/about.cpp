/*
 * Lays out a fixed dialog of labels placed by coordinates under a logo painted in code, and turns
 * clicks on three of those labels into calls of a replaceable link opener. The constructor creates
 * the controls and makes the dialog the event filter of the link labels. A left-button release
 * there reaches eventFilter, which picks a click method, and that method passes an address to
 * m_openLink with the dialog as owner. The OK button closes the box through accept.
 */
#include "ui/about.h"

#include "ui/windowtext.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#endif

namespace tolvex {

namespace {
const QColor kOlive(0x80, 0x80, 0x00);
const QColor kYellow(0xFF, 0xFF, 0x00);

// Sizes are in pixels, not points, so the text keeps its proportion to the hard-coded label
// positions whatever the font DPI.
QFont arial(int pixels, bool bold = false, bool italic = false, bool underline = false) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top,
              const QFont& font, const QColor& colour) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(font);
    // A QLabel paints plain text with the WindowText role, so changing that role in a copy of the
    // palette recolours the text and leaves the other roles alone.
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    l->move(left, top);
    // Must follow setFont, since the size is measured with the label's current font.
    l->adjustSize();
    return l;
}

} // namespace

void TAboutForm::openWithShell(QWidget* owner, const QString& target) {
    // Whatever the desktop has for the address opens it; when nothing can, nothing is said.
#ifdef Q_OS_WIN
    ShellExecuteW(owner ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr, L"open",
                  reinterpret_cast<const wchar_t*>(target.utf16()), L"", nullptr, SW_SHOWNORMAL);
#else
    Q_UNUSED(owner);
    QDesktopServices::openUrl(QUrl(target));
#endif
}

// openLink must hold a callable: the click methods call it unchecked, and an empty std::function
// throws.
TAboutForm::TAboutForm(QWidget* parent, LinkOpener openLink)
    : QDialog(parent), m_openLink(std::move(openLink)) {
    setObjectName(QStringLiteral("AboutForm"));
    setFont(windowFont());
    setWindowTitle(QStringLiteral("About Tolvex"));
    // A fixed single-line frame without title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(468, 266);

    Logo = new QLabel(this);
    Logo->setObjectName(QStringLiteral("Logo"));
    // The same 340 by 128 as the pixmap from drawLogo; the two sizes have to change together.
    Logo->setGeometry(72, 8, 340, 128);
    Logo->setAlignment(Qt::AlignCenter);
    Logo->setPixmap(drawLogo());
    Logo->setCursor(Qt::PointingHandCursor);

    Software = label(this, "Software", QStringLiteral("Tolvex"), 8, 144, arial(16, true), kOlive);
    Label1 = label(this, "Label1", QStringLiteral("Version 1.0"), 8, 168, arial(15, false, true),
                   kOlive);
    Label2 = label(this, "Label2", QStringLiteral("by"), 8, 192, arial(13), kOlive);
    Label5 = label(this, "Label5", QStringLiteral("Team"), 24, 192, arial(13, false, false, true),
                   kYellow);
    Label5->setCursor(Qt::PointingHandCursor);
    // Shares its row with Label5, which starts at 24 and so has 48 pixels before this text; a
    // wider word there would overlap it.
    Author =
        label(this, "Author", QStringLiteral("for everyone who hands out Quake 2 maps, since 2002"),
              72, 192, arial(13), kOlive);
    Label4 = label(this, "Label4", QLatin1String(TolvexLinks::kDownloadPage), 8, 208,
                   arial(13, false, false, true), kYellow);
    Label4->setCursor(Qt::PointingHandCursor);

    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setGeometry(208, 232, 75, 25);
    BtnOK->setDefault(true);
    connect(BtnOK, &QPushButton::clicked, this, &TAboutForm::BtnOKClick);

    // QLabel has no clicked signal, so the dialog watches the labels' events. The three pointers
    // must be set before this loop uses them.
    for (QLabel* link : {Logo, Label5, Label4})
        link->installEventFilter(this);
}

// The event type is tested before the cast, which is valid for mouse events alone. A handled
// release returns true and goes no further; others, such as a right-button release, take QDialog's
// normal path.
bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Logo)
            LogoClick();
        else if (watched == Label4)
            Label4Click();
        else if (watched == Label5)
            Label3Click();
        else
            return QDialog::eventFilter(watched, event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::LogoClick() {
    m_openLink(this, QLatin1String(TolvexLinks::kHomePage));
}
void TAboutForm::Label4Click() {
    m_openLink(this, QLatin1String(TolvexLinks::kDownloadPage));
}
// Runs for a click on Label5, and its target is a mailto address, not a web page.
void TAboutForm::Label3Click() {
    m_openLink(this, QLatin1String(TolvexLinks::kAuthorMail));
}
void TAboutForm::BtnOKClick() {
    accept();
}

QPixmap TAboutForm::drawLogo() {
    // Drawn at the screen's pixel density, so that it stays sharp on a scaled display.
    const qreal ratio = qApp->devicePixelRatio();
    // At a ratio of 1.5 the pixmap has 510 by 192 real pixels, while the painter goes on using 340
    // by 128 logical units because the ratio is set before it starts.
    QPixmap pixmap(QSize(340, 128) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 128);
    sky.setColorAt(0, QColor(0x20, 0x18, 0x10));
    sky.setColorAt(1, QColor(0x60, 0x40, 0x20));
    p.fillRect(QRectF(0, 0, 340, 128), sky);

    // A crate seen from the front and above: what a map package holds.
    const QPointF front[] = {{24, 44}, {84, 44}, {84, 104}, {24, 104}};
    // The back edge is the front's upper edge moved 20 right and 16 up, (24, 44) to (44, 28); the
    // side face uses the same shift, so the three outlines meet.
    const QPointF top[] = {{24, 44}, {44, 28}, {104, 28}, {84, 44}};
    const QPointF side[] = {{84, 44}, {104, 28}, {104, 88}, {84, 104}};
    p.setPen(QPen(QColor(0x30, 0x20, 0x08), 2));
    p.setBrush(QColor(0xB0, 0x80, 0x30));
    p.drawPolygon(front, 4);
    p.setBrush(QColor(0xD0, 0xA0, 0x50));
    p.drawPolygon(top, 4);
    p.setBrush(QColor(0x80, 0x58, 0x20));
    p.drawPolygon(side, 4);
    p.drawLine(QPointF(24, 44), QPointF(84, 104));
    p.drawLine(QPointF(84, 44), QPointF(24, 104));

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(54);
    font.setBold(true);
    // Where Arial is missing (wine), a wider stand-in would run past the edge: it is made smaller
    // until the name fits.
    constexpr qreal kNameRoom = 340 - 122 - 8;
    // The room is 340 - 122 - 8 = 210 units. The size drops from 54 in steps of 2 and stops at 24
    // even if the name is still too wide, so the loop ends with any font.
    while (font.pixelSize() > 24 &&
           QFontMetricsF(font).horizontalAdvance(QStringLiteral("TOLVEX")) > kNameRoom)
        font.setPixelSize(font.pixelSize() - 2);
    QPainterPath text;
    // The point is the left end of the baseline, not a top corner. A path lets the letters have
    // both an outline and a fill.
    text.addText(122, 84, font, QStringLiteral("TOLVEX"));
    p.setPen(QPen(QColor(0x30, 0x20, 0x08), 3));
    p.setBrush(QColor(0xE8, 0xC0, 0x60));
    p.drawPath(text);

    QFont small(QStringLiteral("Arial"));
    small.setPixelSize(13);
    p.setFont(small);
    p.setPen(QColor(0xE8, 0xD8, 0xB0));
    p.drawText(QRectF(122, 92, 210, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("map packages for Quake 2"));
    return pixmap;
}

} // namespace tolvex
