/*
 * Fits windows and pixel-placed controls to the space there is. For a window, place() has
 * clientSize() cut the design size to the screen and centredClient() find the position; both allow
 * for the margins from frameOf(), since Qt sets a window's geometry without its frame.
 * keepInReach() and spanWidth() hang a FollowParent on a control, which works out the geometry
 * anew when the parent is resized.
 */
#include "ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace tavo::ScreenFit {

// Can be null when the application has no screen; clientSize() and place() check for that.
QScreen *screenOf(const QWidget *window)
{
    if (const QWindow *handle = window->windowHandle())
        if (handle->screen())
            return handle->screen();
    if (const QWidget *parent = window->parentWidget())
        return parent->window()->screen();
    return QGuiApplication::primaryScreen();
}

QMargins frameOf(const QWidget *window)
{
    const QWidget *parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    for (const QWidget *w : {window, parent})
        if (w && w->windowHandle()) {
            const QMargins m = w->windowHandle()->frameMargins();
            // Null margins are taken as not known yet, and the search goes on to the parent.
            if (!m.isNull())
                return m;
        }
    // X11 tells the frame only once the window manager has put one around the window.
    const QStyle *style = window->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return QMargins(border, title + border, border, border);
}

QSize clientSize(const QWidget *window, QSize design)
{
    const QScreen *screen = screenOf(window);
    if (!screen)
        return design;
    const QMargins frame = frameOf(window);
    const QSize room = screen->availableGeometry().size()
        - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    // The minimum size is applied last and so wins over the screen. With 1280 × 680 available and
    // margins of 8, 31, 8 and 8 the room is 1264 × 641, and a design of 1300 × 600 becomes 1264 ×
    // 600.
    return design.boundedTo(room).expandedTo(window->minimumSize());
}

// The max comes after the min, so the top-left corner wins: in an area 1280 wide from 0, an outer
// width of 1316 gives -36 at most and then 0. The far edge is reckoned as left + width because
// QRect::right() is one less.
QRect centredClient(const QRect &available, const QMargins &frame, QSize client, QPoint centre)
{
    const QSize outer = client + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    QPoint topLeft = centre - QPoint(outer.width() / 2, outer.height() / 2);
    // Inside the area; a frame larger than it keeps its title bar on the screen.
    topLeft.setX(std::max(available.left(), std::min(topLeft.x(), available.left() + available.width() - outer.width())));
    topLeft.setY(std::max(available.top(), std::min(topLeft.y(), available.top() + available.height() - outer.height())));
    return QRect(topLeft + QPoint(frame.left(), frame.top()), client);
}

QRect centredClient(const QRect &available, const QMargins &frame, QSize client)
{
    const QSize room = available.size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QPoint free(std::max(0, room.width() - client.width()) / 2, std::max(0, room.height() - client.height()) / 2);
    return QRect(available.topLeft() + QPoint(frame.left(), frame.top()) + free, client);
}

void place(QWidget *window, QSize design)
{
    const QSize client = clientSize(window, design);
    const QScreen *screen = screenOf(window);
    if (!screen) {
        window->resize(client);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QWidget *parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QPoint centre = parent && parent->isVisible() ? parent->frameGeometry().center() : available.center();
    window->setGeometry(centredClient(available, frameOf(window), client, centre));
}

namespace {

// Moves or widens a control as its parent is resized.
class FollowParent : public QObject {
public:
    // The control is the QObject parent and so deletes this object with itself. It must already
    // have its parent widget here. The geometry is applied at once, without waiting for a resize.
    FollowParent(QWidget *control, std::function<QRect(const QSize &parent)> geometry)
        : QObject(control), m_control(control), m_geometry(std::move(geometry))
    {
        control->parentWidget()->installEventFilter(this);
        follow();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_control->parentWidget() && event->type() == QEvent::Resize)
            follow();
        // False lets the parent handle its resize as usual.
        return false;
    }

private:
    void follow() { m_control->setGeometry(m_geometry(m_control->parentWidget()->size())); }
    QWidget *m_control;
    std::function<QRect(const QSize &)> m_geometry;
};

} // namespace

void keepInReach(QWidget *control, int rightGap, int minimumLeft)
{
    const QRect design = control->geometry();
    new FollowParent(control, [design, rightGap, minimumLeft](const QSize &parent) {
        // Reckoned from the design geometry, not the current one, so the control goes back when
        // the parent widens. Design left 500, width 80, gap 10: a parent 700 wide gives 500, one
        // 560 wide gives 470.
        const int left = std::max(minimumLeft, std::min(design.left(), parent.width() - rightGap - design.width()));
        return QRect(QPoint(left, design.top()), design.size());
    });
}

void spanWidth(QWidget *control, int leftGap, int rightGap)
{
    const QRect design = control->geometry();
    new FollowParent(control, [design, leftGap, rightGap](const QSize &parent) {
        return QRect(leftGap, design.top(), std::max(0, parent.width() - leftGap - rightGap), design.height());
    });
}

} // namespace tavo::ScreenFit
