/*
 * Carries stored settings over to the main window: bars, tabs, list side, window flags, opacity,
 * geometry and splitters. A button or menu entry writes its setting first, and the matching Apply
 * method then reads it back; mute alone only changes its picture here. AddQuickButtons() must run
 * before any method that updates a button, because the action pointers are used unchecked.
 * StoreGeometry() writes consecutive ids from MainWndTop on, and ApplyStoredGeometry(),
 * FirstShow() and ApplyStoredTabs() read them by the same offsets.
 */
#include "ui/mainformdocks.h"

#include "app/chatcore.h"
#include "app/mainwindowlayout.h"
#include "settings/settingids.h"
#include "ui/taskbarbutton.h"
#include "ui/velkicons.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

namespace {

QIcon Icon(const char* name) {
    return VelkIcons::Named(name);
}

// A click on a checkable action flips its tick before the handler runs, so the tick is set from
// the setting here. setChecked() does not emit triggered, so the handlers are not run again.
void SetToggleIcon(QAction* action, const char* on, const char* off, bool state) {
    action->setIcon(Icon(state ? on : off));
    action->setCheckable(true);
    action->setChecked(state);
}

} // namespace

// The window is the parent, so this object is deleted with it. Nothing is applied yet.
MainFormDocks::MainFormDocks(ChatCore& core, QMainWindow& window, const Parts& parts)
    : QObject(&window), m_core(core), m_window(window), m_parts(parts) {}

void MainFormDocks::AddQuickButtons(QToolBar* quick) {
    m_btnMute = quick->addAction(QStringLiteral("Sound"));
    m_btnMute->setObjectName(QStringLiteral("ButtonMute"));
    connect(m_btnMute, &QAction::triggered, this,
            [this] { ToggleSetting(SettingId::MuteSound, m_btnMute, "sound-off", "sound-on"); });
    m_btnTransparent = quick->addAction(QStringLiteral("Transparency"));
    m_btnTransparent->setObjectName(QStringLiteral("ButtonTrans"));
    connect(m_btnTransparent, &QAction::triggered, this, [this] {
        m_core.settings().SetSetting(SettingId::Transparent,
                                     !m_core.settings().GetBool(SettingId::Transparent));
        ApplyTranslucency();
    });
    m_btnOnTop = quick->addAction(QStringLiteral("Always OnTop"));
    m_btnOnTop->setObjectName(QStringLiteral("ButtonOnTop"));
    connect(m_btnOnTop, &QAction::triggered, this, [this] {
        m_core.settings().SetSetting(SettingId::Alwaysontop,
                                     !m_core.settings().GetBool(SettingId::Alwaysontop));
        ApplyOnTop();
    });
    m_btnCompactMode = quick->addAction(QStringLiteral("CompactMode"));
    m_btnCompactMode->setObjectName(QStringLiteral("btnCompactMode"));
    connect(m_btnCompactMode, &QAction::triggered, this, [this] {
        m_core.settings().SetSetting(SettingId::CompactMode,
                                     !m_core.settings().GetBool(SettingId::CompactMode));
        ApplyCompactMode();
    });
    // Only these two buttons get their picture here. The transparency and compact buttons get
    // theirs from ApplyTranslucency() and ApplyCompactMode(), which also change the window.
    ApplyMuteButton();
    ApplyOnTopButton();

    auto* align = new QMenu(&m_window);
    // Makes one submenu whose entries stand for the values 0, 1, 2 and so on of a setting. The
    // order of the titles is therefore the meaning of the stored number and must match what the
    // layout code expects.
    const auto group = [this, align](const char* name, const QString& title, int id, const QStringList& items,
                                     int modulo) {
        QMenu* sub = align->addMenu(title);
        sub->setObjectName(QLatin1String(name));
        auto* actions = new QActionGroup(sub);
        for (int tag = 0; tag < items.size(); ++tag) {
            QAction* item = sub->addAction(items[tag]);
            item->setCheckable(true);
            actions->addAction(item);
            connect(item, &QAction::triggered, this, [this, id, tag, modulo] {
                m_core.settings().SetSetting(id, tag % modulo);
                ApplyDockLayout();
            });
        }
        connect(sub, &QMenu::aboutToShow, this, [this, sub, id, modulo] {
            // Brings any stored number into 0 to modulo - 1, negative ones too, since % keeps the
            // sign: with modulo 3, -1 gives (-1 + 3) % 3 = 2, and 4 gives 1. The tick is set on
            // opening, so it also follows changes made elsewhere.
            const int stored = ((m_core.settings().GetInt(id) % modulo) + modulo) % modulo;
            const QList<QAction*> entries = sub->actions();
            for (int i = 0; i < entries.size(); ++i)
                entries[i]->setChecked(i == stored);
        });
    };
    group("btnPositionToolbar", QStringLiteral("Pozitia meniului"), SettingId::ToolbarPosition,
          {QStringLiteral("Dreapta"), QStringLiteral("Sus"), QStringLiteral("Stanga")}, 3);
    group("btnPositionTabs", QStringLiteral("Pozitia taburilor "), SettingId::TabsPosition,
          {QStringLiteral("Sus"), QStringLiteral("Jos")}, 2);
    group("btnPositionUserList", QStringLiteral("Pozitia listei utilizatorilor"), SettingId::UserListPosition,
          {QStringLiteral("Dreapta"), QStringLiteral("Stanga")}, 2);
    QAction* alignAction = quick->addAction(Icon("align"), QStringLiteral("Aliniere"));
    alignAction->setObjectName(QStringLiteral("toolsAlign"));
    alignAction->setMenu(align);
    // The button shows the menu on a plain click; the action itself has no handler.
    if (auto* button = qobject_cast<QToolButton*>(quick->widgetForAction(alignAction)))
        button->setPopupMode(QToolButton::InstantPopup);
}

void MainFormDocks::MovesWindow(QToolBar* toolbar) {
    toolbar->installEventFilter(this);
}

bool MainFormDocks::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QToolBar*>(watched)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Clicks that a tool button accepts do not reach the bar, so this sees presses on its
        // empty parts. The window handle is null until the native window exists.
        if (mouse->button() == Qt::LeftButton && m_window.windowHandle()) {
            // The window system carries out the move from here on. Returning true keeps the press
            // from the bar's own handling.
            m_window.windowHandle()->startSystemMove();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void MainFormDocks::ToggleSetting(int id, QAction* action, const char* on, const char* off) {
    const bool state = !m_core.settings().GetBool(id);
    m_core.settings().SetSetting(id, state);
    SetToggleIcon(action, on, off, state);
}

void MainFormDocks::ApplyMuteButton() {
    SetToggleIcon(m_btnMute, "sound-off", "sound-on", m_core.settings().GetBool(SettingId::MuteSound));
}

void MainFormDocks::ApplyOnTopButton() {
    // Picture and tick only. ApplyOnTop() does the same and also changes the window flag.
    SetToggleIcon(m_btnOnTop, "ontop-on", "ontop-off", m_core.settings().GetBool(SettingId::Alwaysontop));
}

void MainFormDocks::ApplyStoredTabs() {
    Settings& settings = m_core.settings();
    // Without the network list its tab is out of reach: the users stay.
    if (!settings.GetBool(SettingId::DisableNet))
        m_parts.pageControlLista->setCurrentIndex(
            std::clamp(settings.GetInt(SettingId::MainWndTop + 8), 0, 1));
    // The clamp keeps a damaged or foreign value on one of the two pages: 7 becomes 1, -1 becomes
    // 0.
    m_parts.pageControlInbox->setCurrentIndex(std::clamp(settings.GetInt(SettingId::MainWndTop + 9), 0, 1));
}

void MainFormDocks::ApplyTaskbarButton() {
    // Without a taskbar button there is nothing to minimise to: the box goes and hiding uses the tray.
    const bool taskbar = m_core.settings().GetBool(SettingId::ShowInTaskbar);
    TaskbarButton::Apply(&m_window, taskbar);
    // With CustomizeWindowHint the title bar gets just the buttons listed, so the ones to keep
    // must be named along with it.
    const Qt::WindowFlags wanted = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    // Setting flags hides the window and may recreate it, so nothing is done when all wanted flags
    // are there and the minimise box already agrees with the setting.
    if ((m_window.windowFlags() & wanted) == wanted &&
        m_window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint) == taskbar)
        return;
    // Must be read before the first flag change, which already hides the window. A window that was
    // hidden stays hidden.
    const bool wasVisible = m_window.isVisible();
    m_window.setWindowFlags(m_window.windowFlags() | wanted);
    m_window.setWindowFlag(Qt::WindowMinimizeButtonHint, taskbar);
    if (wasVisible)
        m_window.show();
}

void MainFormDocks::Showing() {
    // Window managers drop the state of a withdrawn window: each mapping carries it again.
    TaskbarButton::Apply(&m_window, m_core.settings().GetBool(SettingId::ShowInTaskbar));
}

void MainFormDocks::ApplyListPanelTabs() {
    // Goes back to the first page whatever was chosen, so ApplyStoredTabs() has to come after this
    // to have an effect.
    m_parts.pageControlLista->setCurrentIndex(0);
    m_parts.pageControlLista->tabBar()->setVisible(!m_core.settings().GetBool(SettingId::DisableNet));
}

void MainFormDocks::ApplyCompactMode() {
    const bool compact = m_core.settings().GetBool(SettingId::CompactMode);
    // The bar and the button are updated even when the frame already fits, as they may be out of
    // step with it.
    m_parts.mainToolBar->setVisible(!compact);
    SetToggleIcon(m_btnCompactMode, "compact-on", "compact-off", compact);
    const bool frameless = m_window.windowFlags().testFlag(Qt::FramelessWindowHint);
    if (compact == frameless)
        return;
    // Without the title bar the client area keeps its size; the window is moved by its empty docks.
    const bool wasVisible = m_window.isVisible();
    // geometry() leaves out the frame. Taken before the flag change and set again after it, it
    // keeps the contents at the same place and size.
    const QRect client = m_window.geometry();
    m_window.setWindowFlag(Qt::FramelessWindowHint, compact);
    m_window.setGeometry(client);
    if (wasVisible)
        m_window.show();
}

void MainFormDocks::ApplyTranslucency() {
    const bool on = m_core.settings().GetBool(SettingId::Transparent);
    SetToggleIcon(m_btnTransparent, "transparent-on", "transparent-off", on);
    // A level outside 1 to 9 is pulled to the nearer end before it is turned into an opacity.
    const int level = std::clamp(m_core.settings().GetInt(SettingId::TransLevel), 1, 9);
    // Qt wants 0.0 to 1.0, so the layout's value is divided by 255: 204 would give 0.8. Switching
    // off sets full opacity explicitly, as the window keeps the last value otherwise.
    m_window.setWindowOpacity(on ? MainWindowLayout::Opacity(level) / 255.0 : 1.0);
}

void MainFormDocks::ApplyOnTop() {
    const bool onTop = m_core.settings().GetBool(SettingId::Alwaysontop);
    SetToggleIcon(m_btnOnTop, "ontop-on", "ontop-off", onTop);
    // The button is already up to date at this point. Leaving here spares a visible window the
    // hide and show that a flag change brings.
    if (m_window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool wasVisible = m_window.isVisible();
    m_window.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible)
        m_window.show();
}

// Places the tool bar, the tabs and the user list from the settings. It can be called repeatedly:
// the list is moved only when its side really changes.
void MainFormDocks::ApplyDockLayout() {
    Settings& settings = m_core.settings();
    QToolBar* toolbar = m_parts.mainToolBar;
    const MainWindowLayout::ToolbarDock dock = MainWindowLayout::ToolbarPosition(settings);
    static const Qt::ToolBarArea kAreas[] = {Qt::RightToolBarArea, Qt::TopToolBarArea, Qt::LeftToolBarArea};
    // removeToolBar() also hides the bar and adding it does not bring it back, so visibility is
    // set again below, where compact mode keeps it hidden. The dock value is the index into
    // kAreas: 0 right, 1 top, 2 left.
    m_window.removeToolBar(toolbar);
    m_window.addToolBar(kAreas[dock], toolbar);
    toolbar->setVisible(!settings.GetBool(SettingId::CompactMode));
    const bool text = MainWindowLayout::ToolbarShowsText(dock);
    // The bar passes its style on to its buttons, so the exceptions below must be made after this
    // line.
    toolbar->setToolButtonStyle(text ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    // Items carrying 1 keep their picture alone.
    for (QAction* action : toolbar->actions())
        if (action->data().toInt() == 1)
            if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action)))
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_parts.mainPageControl->setTabPosition(MainWindowLayout::TabsAtBottom(settings) ? QTabWidget::South
                                                                                     : QTabWidget::North);

    QSplitter* split = m_parts.splitter1;
    const std::optional<bool> left = MainWindowLayout::ListOnLeft(settings);
    // With no value from ListOnLeft() the list stays on the side it has.
    if (left && *left != m_listOnLeft) {
        // The sizes must be read before the list moves, as they are given in the order of the
        // panes.
        const QList<int> sizes = split->sizes();
        const int width = sizes.value(0) + sizes.value(1) + split->handleWidth();
        const int bar = sizes.value(0);
        // The handle is counted once in the full width. With panes of 596 and 200 and a handle of
        // 4 the width is 800, and the two new sizes again add up to 796.
        const int mirrored = MainWindowLayout::MirrorBar(width, bar, split->handleWidth());
        // Inserting a widget the splitter already holds moves it, so the other pane takes the
        // remaining place.
        split->insertWidget(*left ? 0 : 1, m_parts.listPanel);
        m_listOnLeft = *left;
        // Before the first layout both sizes are 0 and the width is just the handle; there is
        // nothing to share out then.
        if (width > split->handleWidth())
            split->setSizes({mirrored, width - mirrored - split->handleWidth()});
    }
    // The list keeps its width when the window grows.
    split->setStretchFactor(m_listOnLeft ? 1 : 0, 1);
    split->setStretchFactor(m_listOnLeft ? 0 : 1, 0);
}

void MainFormDocks::ApplyStoredGeometry() {
    Settings& settings = m_core.settings();
    const int top = settings.GetInt(SettingId::MainWndTop);
    const int left = settings.GetInt(SettingId::MainWndTop + 1);
    // Sizes below the minimum, including 0, are raised before the position is worked out, because
    // VisibleStart() needs the final size.
    const int width = std::max(settings.GetInt(SettingId::MainWndTop + 2), MainWindowLayout::kMinimumWidth);
    const int height = std::max(settings.GetInt(SettingId::MainWndTop + 3), MainWindowLayout::kMinimumHeight);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // QRect::right() and bottom() name the last pixel inside, hence the + 1: an area 1024 wide
    // starting at 0 has right() 1023 and its end at 1024.
    m_window.setGeometry(MainWindowLayout::VisibleStart(left, width, area.right() + 1),
                         MainWindowLayout::VisibleStart(top, height, area.bottom() + 1), width, height);
    // Comes after setGeometry(), so the window has the stored place to return to when it is
    // restored. The other state bits are kept.
    if (settings.GetBool(SettingId::Maximized))
        m_window.setWindowState(m_window.windowState() | Qt::WindowMaximized);
}

void MainFormDocks::StoreGeometry() {
    Settings& settings = m_core.settings();
    // The place and size the window has when it is not maximised: the next start opens there.
    const QRect geometry =
        m_window.normalGeometry().isValid() ? m_window.normalGeometry() : m_window.geometry();
    settings.SetSetting(SettingId::MainWndTop, geometry.top());
    settings.SetSetting(SettingId::MainWndTop + 1, geometry.left());
    settings.SetSetting(SettingId::MainWndTop + 2, geometry.width());
    settings.SetSetting(SettingId::MainWndTop + 3, geometry.height());
    settings.SetSetting(SettingId::Maximized, m_window.isMaximized());
    const QList<int> list = m_parts.splitter1->sizes();
    // A splitter that has not been laid out reports zeros. Skipping those leaves the position
    // stored earlier in force.
    if (list.size() == 2 && list[0] + list[1] > 0)
        settings.SetSetting(SettingId::MainWndTop + 4, list[0]);
    const QList<int> editor = m_parts.splitter2->sizes();
    if (editor.size() == 2 && editor[0] > 0)
        settings.SetSetting(SettingId::MainWndTop + 5, editor[0]);
    const QList<int> inbox = m_parts.splitter3->sizes();
    if (inbox.size() == 2 && inbox[0] > 0)
        settings.SetSetting(SettingId::MainWndTop + 6, inbox[0]);
    const QList<int> ftp = m_parts.splitter4->sizes();
    if (ftp.size() == 2 && ftp[0] > 0)
        settings.SetSetting(SettingId::MainWndTop + 7, ftp[0]);
    // The pages go in by index, in the two places ApplyStoredTabs() reads.
    settings.SetSetting(SettingId::MainWndTop + 8, m_parts.pageControlLista->currentIndex());
    settings.SetSetting(SettingId::MainWndTop + 9, m_parts.pageControlInbox->currentIndex());
}

void MainFormDocks::FirstShow() {
    ApplyOnTop();
    // Bar positions once the window has its size.
    Settings& settings = m_core.settings();
    // Moves a bar only to a place strictly inside the splitter. With 800 in total, 250 gives 250
    // and 550, while 0 or 800 leaves the panes as they are, so a value from a larger window cannot
    // squeeze one to nothing.
    const auto place = [](QSplitter* splitter, int position) {
        const QList<int> sizes = splitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (total > 0 && position > 0 && position < total)
            splitter->setSizes({position, total - position});
    };
    place(m_parts.splitter1, settings.GetInt(SettingId::MainWndTop + 4));
    place(m_parts.splitter2, settings.GetInt(SettingId::MainWndTop + 5));
    place(m_parts.splitter3, settings.GetInt(SettingId::MainWndTop + 6));
    place(m_parts.splitter4, settings.GetInt(SettingId::MainWndTop + 7));
}

void MainFormDocks::Moved() {
    // Snapping is left out for a hidden or maximised window, whose moves do not come from
    // dragging, and when the setting is off.
    if (m_snapping || !m_window.isVisible() || m_window.isMaximized() ||
        !m_core.settings().GetBool(SettingId::Magnet))
        return;
    const QScreen* area = m_window.screen();
    if (!area)
        return;
    // Frame coordinates are used on both sides: the edges that meet the screen are the frame's,
    // and move() places a window by its frame's corner.
    const QPoint snapped = MainWindowLayout::Snap(m_window.frameGeometry(), area->availableGeometry());
    if (snapped != m_window.frameGeometry().topLeft()) {
        // move() can deliver a move event while it is still running. The flag makes a nested call
        // return at once instead of snapping again.
        m_snapping = true;
        m_window.move(snapped);
        m_snapping = false;
    }
}
