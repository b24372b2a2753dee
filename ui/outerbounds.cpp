#include "ui/outerbounds.h"

#include <QEvent>
#include <QWidget>

namespace tolvex {

namespace {

QSize frameOf(const QWidget* window) {
    return window->frameGeometry().size() - window->geometry().size();
}

// Watches the window from its first show until the frame is there.
class FramePlacer : public QObject {
public:
    FramePlacer(QWidget* window, std::function<void()> place)
        : QObject(window), m_window(window), m_place(std::move(place)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window || m_done)
            return false;
        if (event->type() == QEvent::Show && !m_shown) {
            // Taken first: placing moves the window, and that move still has the same frame.
            m_placedWith = frameOf(m_window);
            m_shown = true;
            m_place();
            // Framed already (a platform that frames at once): nothing more to wait for.
            if (!m_placedWith.isNull())
                finish();
        } else if (m_shown && comesAfterFraming(event->type()) &&
                   frameOf(m_window) != m_placedWith) {
            // Placed again from the event loop, not in the middle of a paint or a move.
            QMetaObject::invokeMethod(m_window, m_place, Qt::QueuedConnection);
            finish();
        }
        return false;
    }

private:
    // The window manager reparents the window into its frame before it maps it; what follows
    // the mapping is one of these, whether or not the window moved or got the focus.
    static bool comesAfterFraming(QEvent::Type type) {
        return type == QEvent::Move || type == QEvent::Resize || type == QEvent::Paint ||
               type == QEvent::UpdateRequest || type == QEvent::WindowActivate ||
               type == QEvent::ActivationChange;
    }
    void finish() {
        m_done = true;
        m_window->removeEventFilter(this);
        deleteLater();
    }

    QWidget* m_window;
    std::function<void()> m_place;
    bool m_shown = false, m_done = false;
    QSize m_placedWith;
};

} // namespace

void setOuterBounds(QWidget* window, const QRect& outer) {
    window->resize(outer.size() - frameOf(window));
    // A window's position is that of its frame's corner, also when the frame comes later.
    window->move(outer.topLeft());
}

void placeWhenFramed(QWidget* window, std::function<void()> place) {
    new FramePlacer(window, std::move(place));
}

} // namespace tolvex
