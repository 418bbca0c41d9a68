/*
 * Turns the core's page events into tabs and text views, and passes the user's clicks back as
 * calls on the core. One index ties it together: the core's page list, the tab control and m_views
 * use the same number for the same page, so an insertion or removal has to touch both the tabs and
 * m_views. The core decides which page is active: a tab click only reports to it through Activate,
 * and the control follows activePageChanged. Links run through OnLinkClicked, which may edit the
 * input, call the board or end in OpenLink.
 */
#include "ui/mainformpages.h"

#include "app/chatcore.h"
#include "app/version.h"
#include "chat/hotspot.h"
#include "settings/settingids.h"
#include "ui/boardview.h"
#include "ui/chatpageview.h"
#include "ui/inputbox.h"
#include "ui/tformarhivamesaje.h"
#include "ui/velkicons.h"
#include "ui/windowtexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QIcon Icon(const char* name) {
    return VelkIcons::Named(name);
}

// A menu item named after its component, so the language finds it.
QAction* Named(QAction* action, const char* name) {
    action->setObjectName(QLatin1String(name));
    return action;
}

// Links whose target is not a web page or a mail address are confirmed first: the target names a file or a
// program on this machine or a share, chosen by whoever wrote the line.
bool SafeScheme(const QString& target) {
    // Only the parsed scheme counts, not how the text happens to begin. A target without one, such
    // as a bare host name or a file path, gives an empty string here, so OpenLink asks about it as
    // well.
    const QString scheme = QUrl(target).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("ftp") || scheme == QLatin1String("mailto");
}

QUrl TargetUrl(const QString& target) {
    // fromLocalFile takes the text literally: in "/tmp/a#b" the "#b" stays part of the file name
    // instead of becoming a fragment. Other text is completed by Qt, which gives a bare host name
    // the http scheme.
    if (target.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(target);
    return QUrl::fromUserInput(target);
}

} // namespace

MainFormPages::MainFormPages(ChatCore& core, QTabWidget* mainPageControl, InputBox* memo1, QWidget* window)
    : QObject(window), m_core(core), m_mainPageControl(mainPageControl), m_memo1(memo1), m_window(window) {
    // Qt reports -1 when no tab is left, and that is not a page the core could activate. The code
    // that inserts or removes tabs blocks this signal, since otherwise a tab Qt selects by itself
    // would be activated in the core.
    connect(m_mainPageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0)
            m_core.pages().Activate(index);
    });
    ConnectPages();
}

// Gives nullptr both for an index outside the list and for the board, whose slot is empty, so
// callers have to test the result before they use it.
ChatPageView* MainFormPages::PageView(int index) const {
    return index >= 0 && index < int(m_views.size()) ? m_views[size_t(index)] : nullptr;
}

// The value is also remembered, because AddPageView hands it to the pages opened later.
void MainFormPages::SetAutoScroll(bool on) {
    m_autoScroll = on;
    for (ChatPageView* view : m_views)
        if (view)
            view->SetAutoScroll(on);
}

// Existing pages are added in ascending order, so each insertion lands at the end of m_views. The
// signals are connected only afterwards and bring in the later changes.
void MainFormPages::ConnectPages() {
    ChatPages& pages = m_core.pages();
    for (int i = 0; i < pages.Count(); ++i)
        AddPageView(i);
    connect(&pages, &ChatPages::pageAdded, this,
            [this](int index, const TChannelData&) { AddPageView(index); });
    connect(&pages, &ChatPages::pageRemoved, this, [this](int index) {
        if (index < 0 || index >= int(m_views.size()))
            return;
        ChatPageView* view = m_views[size_t(index)];
        m_views.erase(m_views.begin() + index);
        // The tab control picks a neighbour of the removed tab; the core decides the active page, and the
        // control shows the core's choice.
        const QSignalBlocker blocker(m_mainPageControl);
        // removeTab() takes the widget out of the control without deleting it, so the view has to
        // be released separately. deleteLater() waits for the event loop, which matters when the
        // removal was started from one of the view's own signals. The board's slot holds nullptr,
        // so nothing is deleted for it here.
        m_mainPageControl->removeTab(index);
        m_mainPageControl->setCurrentIndex(m_core.pages().ActivePage());
        if (view)
            view->deleteLater();
    });
    connect(&pages, &ChatPages::pageReset, this, [this](int index) {
        if (ChatPageView* view = PageView(index))
            Refill(view, index);
    });
    connect(&pages, &ChatPages::lineAppended, this,
            [this](int index, int kind, const QString&, const QString&, const QString& html) {
                // The two flags depend on the kind of line: an own line gets Now, an invitation
                // gets FormButtons, and other kinds pass 0. Lines for the board find no view and
                // are dropped here.
                if (ChatPageView* view = PageView(index))
                    view->AppendFragment(html,
                                         (kind == ChatPages::Own ? ChatPageView::Now : 0) |
                                             (kind == ChatPages::Invitation ? ChatPageView::FormButtons : 0));
            });
    connect(&pages, &ChatPages::oldestLineRemoved, this, [this](int index) {
        if (ChatPageView* view = PageView(index))
            view->RemoveOldestLine();
    });
    connect(&pages, &ChatPages::pageChanged, this, &MainFormPages::UpdateTab);
    connect(&pages, &ChatPages::activePageChanged, this, [this](int index) {
        // The comparison ends the round trip. Setting the index emits currentChanged, which calls
        // Activate with the same page; if that came back here, the control would already show it
        // and nothing more would be set.
        if (index < m_mainPageControl->count() && m_mainPageControl->currentIndex() != index)
            m_mainPageControl->setCurrentIndex(index);
        UpdateTab(index);
        // The system page takes no chat: the input box shows it.
        const bool system = index == ChatPages::kMain && m_core.settings().GetBool(SettingId::DisableMain);
        m_memo1->setBackgroundRole(system ? QPalette::Window : QPalette::Base);
        m_memo1->viewport()->setBackgroundRole(system ? QPalette::Window : QPalette::Base);
    });
}

// Creates the view and fills it before its tab exists, then enters it at the same index in m_views
// and in the tab control. The index may be at most the current number of views, because insert()
// needs a valid position. The board is handed to AddBoardView instead.
void MainFormPages::AddPageView(int index) {
    ChatPages& pages = m_core.pages();
    if (pages.Page(index).kind == TChannelData::Board) {
        AddBoardView(index);
        return;
    }
    auto* view = new ChatPageView(m_core.SmileDir(), m_pictures);
    view->SetAutoScroll(m_autoScroll);
    ApplyLook(view);
    Refill(view, index);
    connect(view, &ChatPageView::linkClicked, this, &MainFormPages::OnLinkClicked);
    connect(view, &ChatPageView::buttonClicked, this,
            [this](const QString& value) { m_core.channels().InvitationAnswer(value); });
    connect(view, &ChatPageView::selectionToInput, this, [this](const QString& text) {
        // QTextCursor marks line ends in a selection with the paragraph separator U+2029. The
        // input gets CR LF instead, so a two-line selection "a", U+2029, "b" arrives as "a\r\nb".
        m_memo1->InsertAtCaret(QString(text).replace(QChar(0x2029), QStringLiteral("\r\n")));
    });
    connect(view, &ChatPageView::contextMenuWanted, this, &MainFormPages::ShowChatMenu);
    m_views.insert(m_views.begin() + index, view);
    // Inserting a tab can change the current index, for example when it is the first one. The
    // blocker keeps that from reaching the core as a user's choice. It silences only the tab
    // control's own signals, so the shown page still switches with setCurrentIndex below.
    const QSignalBlocker blocker(m_mainPageControl);
    m_mainPageControl->insertTab(index, view, pages.Page(index).caption);
    // A hidden tab keeps its index. Leaving the tab out instead would shift the later tabs against
    // the core's page list.
    if (index == ChatPages::kBoard && !m_core.settings().GetBool(SettingId::MessageBoardEnabled))
        m_mainPageControl->setTabVisible(index, false);
    UpdateTab(index);
    if (pages.ActivePage() == index)
        m_mainPageControl->setCurrentIndex(index);
}

// Follows the same order as AddPageView, but keeps the widget in m_board and needs no Refill.
void MainFormPages::AddBoardView(int index) {
    ChatPages& pages = m_core.pages();
    m_board = new BoardView(m_core, m_pictures);
    connect(m_board, &BoardView::linkClicked, this, &MainFormPages::OnLinkClicked);
    connect(m_board, &BoardView::contextMenuWanted, this, &MainFormPages::ShowChatMenu);
    // The board has no page view of its own: the list stays parallel to the pages.
    m_views.insert(m_views.begin() + index, nullptr);
    const QSignalBlocker blocker(m_mainPageControl);
    m_mainPageControl->insertTab(index, m_board, pages.Page(index).caption);
    if (!m_core.settings().GetBool(SettingId::MessageBoardEnabled))
        m_mainPageControl->setTabVisible(index, false);
    UpdateTab(index);
    if (pages.ActivePage() == index)
        m_mainPageControl->setCurrentIndex(index);
}

// Reload starts the document again from the page's header, then the stored lines are appended in
// their order. Own lines are not given the Now flag here: it belongs to a line arriving through
// lineAppended, not to a rebuilt page.
void MainFormPages::Refill(ChatPageView* view, int index) {
    ChatPages& pages = m_core.pages();
    view->Reload(pages.Header(index));
    const QStringList lines = pages.Lines(index);
    const QList<int> kinds = pages.LineKinds(index);
    // value(i) yields 0 when there are fewer kinds than lines, where plain indexing would run out
    // of range.
    for (qsizetype i = 0; i < lines.size(); ++i)
        view->AppendFragment(lines[i], kinds.value(i) == ChatPages::Invitation ? ChatPageView::FormButtons
                                                                               : ChatPageView::Plain);
}

void MainFormPages::ApplyLook(ChatPageView* view) {
    Settings& settings = m_core.settings();
    constexpr int kBackgroundSlot = 9;
    // The colour settings are addressed by arithmetic: slot 9 becomes FontColor1 + 9 - 1, eight
    // ids after the first. This holds only while these ids stay consecutive in SettingId.
    view->SetLook(
        QColor(MarkupRenderer::HtmlColor(settings.GetInt(SettingId::FontColor1 + kBackgroundSlot - 1))),
        settings.GetBool(SettingId::ShowAnimatedSmile));
}

void MainFormPages::ApplySettings() {
    for (ChatPageView* view : m_views)
        if (view)
            ApplyLook(view);
}

// Can be called for an index that has no tab yet or no longer has one; such calls end at the range
// check.
void MainFormPages::UpdateTab(int index) {
    if (index < 0 || index >= m_mainPageControl->count())
        return;
    const TChannelData& page = m_core.pages().Page(index);
    // The order of the tests is the priority. Activity wins over everything, so a password channel
    // with activity shows "page-activity" and gets "page-password" back once the flag is cleared
    // and the tab is updated. A page that matches no test keeps the channel icon.
    const char* icon = "page-channel";
    if (page.activity)
        icon = "page-activity";
    else if (index == ChatPages::kMain)
        icon = m_core.settings().GetBool(SettingId::DisableMain) ? "page-system" : "page-main";
    else if (page.kind == TChannelData::Board)
        icon = "page-board";
    else if (page.kind == TChannelData::PasswordChannel)
        icon = "page-password";
    else if (page.kind == TChannelData::PrivateChat)
        icon = page.tabTag == 1 ? "page-private" : "page-private-gone";
    m_mainPageControl->setTabIcon(index, Icon(icon));
    if (index != ChatPages::kMain)
        m_mainPageControl->setTabText(index, page.caption);
}

// UpdateTab never writes the first tab's caption, so this has to run when DisableMain changes. The
// icon depends on the same setting and is refreshed along with it.
void MainFormPages::ApplyMainPageCaption() {
    if (m_mainPageControl->count() == 0)
        return;
    const bool system = m_core.settings().GetBool(SettingId::DisableMain);
    m_mainPageControl->setTabText(ChatPages::kMain,
                                  system ? QStringLiteral("System") : QStringLiteral("#Main"));
    UpdateTab(ChatPages::kMain);
}

void MainFormPages::RefreshCaptions() {
    if (m_board)
        m_board->Relabel();
}

// Builds a fresh menu at each call from the flags in ChatMenuState, so an item that does not fit
// the page is left out rather than hidden. The menu lives on the stack, which works because exec()
// returns only after it has closed.
void MainFormPages::ShowChatMenu(const QPoint& globalPosition) {
    ChatPages& pages = m_core.pages();
    ChatPageView* view = PageView(pages.ActivePage());
    // On the board there is no page view, so both arguments are false there; the check of view
    // also guards the call to textCursor().
    const ChatMenuState state = pages.MenuState(view != nullptr, view && view->textCursor().hasSelection());
    QMenu menu(m_window);
    menu.addSection(state.title);
    if (state.copy) {
        QAction* copy = menu.addAction(Icon("icon3-copy"), QStringLiteral("Copiaza"), view, &QTextEdit::copy);
        copy->setObjectName(QStringLiteral("Copy1"));
        copy->setShortcut(QKeySequence::Copy);
        copy->setEnabled(state.copyEnabled);
    }
    if (state.selectAll)
        Named(menu.addAction(QStringLiteral("Selecteaza tot"), view, &QTextEdit::selectAll), "Selectall1")
            ->setShortcut(QKeySequence::SelectAll);
    if (state.find)
        Named(menu.addAction(QStringLiteral("Cauta"), this, &MainFormPages::FindInPage), "Find1")
            ->setShortcut(QKeySequence::Find);
    menu.addSeparator();
    Named(menu.addAction(Icon("clear"), QStringLiteral("Sterge"), this,
                         [this] { m_core.RunMainKeyAction(MainKeyAction::ClearPage); }),
          "Sterge1")
        ->setShortcut(QKeySequence(QStringLiteral("Shift+Esc")));
    if (state.addLine)
        Named(menu.addAction(Icon("rule"), QStringLiteral("Adauga linie"), this,
                             [this] { m_core.pages().AddRuleLine(); }),
              "AddLine1");
    if (state.openLog)
        Named(menu.addAction(QStringLiteral("Deschide Log"), this,
                             [this] {
                                 const TChannelData& page = m_core.pages().Page(m_core.pages().ActivePage());
                                 m_core.OpenLog(page.caption, page.kind);
                             }),
              "OpenLog2");
    Named(menu.addAction(Icon("history"), QStringLiteral("Arhiva mesaje private"), this,
                         [this] { TFormArhivaMesaje::PrivateArchive1Click(m_core, m_window); }),
          "PrivateArchive2");
    if (state.boardItems) {
        MessageBoard& board = m_core.board();
        // The page state is constant, so the board completes a copy with its own flags. These
        // decide only whether the board items are enabled; boardItems has already decided that
        // they appear.
        ChatMenuState boardState = state;
        board.FillMenuState(boardState);
        Named(menu.addAction(Icon("icon1-delete"), QStringLiteral("Sterge mesajul propriu"), this,
                             [this] { m_core.board().DelMsg1Click(); }),
              "DelMsg1")
            ->setEnabled(boardState.ownBoardMessageEnabled);
        Named(menu.addAction(Icon("icon3-copy"), QStringLiteral("Copiaza mesajul propriu"), this,
                             [this] { QApplication::clipboard()->setText(m_core.board().CopyMsg1Click()); }),
              "CopyMsg1")
            ->setEnabled(boardState.ownBoardMessageEnabled);
        QMenu* sort = menu.addMenu(QStringLiteral("Sortare mesaje"));
        sort->setObjectName(QStringLiteral("Sortaretabela1"));
        sort->setEnabled(boardState.boardSortEnabled);
        // The argument selects the sort order: 0 sorts by date and 1 by name.
        Named(sort->addAction(Icon("sort-date"), QStringLiteral("dupa data"), this,
                              [this] { m_core.board().SortareTabela(0); }),
              "dupadata1");
        Named(sort->addAction(Icon("sort-name"), QStringLiteral("dupa nume"), this,
                              [this] { m_core.board().SortareTabela(1); }),
              "dupanume1");
    }
    if (state.whoIsOnline)
        Named(menu.addAction(QStringLiteral("Cine e on-line ?"), this,
                             [this] { m_core.presence().WhoIsHere(m_core.pages().ActivePage()); }),
              "whoonline1");
    if (state.close) {
        menu.addSeparator();
        Named(menu.addAction(QStringLiteral("Inchide"), this,
                             [this] { m_core.RunMainKeyAction(MainKeyAction::ClosePage); }),
              "Close1")
            ->setShortcut(QKeySequence(QStringLiteral("Ctrl+F4")));
    }
    // Must come after the last item has been added and named, since the language finds the items
    // by their object names.
    WindowTexts::Follow(&menu);
    menu.exec(globalPosition);
}

// Shows a modal search dialog for the active page. Without a text view there is nothing to search,
// and the call ends silently.
void MainFormPages::FindInPage() {
    ChatPageView* view = PageView(m_core.pages().ActivePage());
    if (!view || m_core.pages().ActivePage() == ChatPages::kBoard)
        return;
    QDialog dialog(m_window);
    dialog.setWindowTitle(
        WindowTexts::Text(m_window, QStringLiteral("Find1.Caption"), QStringLiteral("Cauta")));
    auto* layout = new QVBoxLayout(&dialog);
    auto* field = new QLineEdit(&dialog);
    auto* matchCase = new QCheckBox(WindowTexts::Text(m_window, QStringLiteral("FindMatchCase.Caption"),
                                                      QStringLiteral("Potrivire litere mari/mici")),
                                    &dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QPushButton* next = buttons->addButton(
        WindowTexts::Text(m_window, QStringLiteral("FindNext.Caption"), QStringLiteral("Urmatorul")),
        QDialogButtonBox::ActionRole);
    next->setDefault(true);
    layout->addWidget(field);
    layout->addWidget(matchCase);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Each click searches forward from the view's cursor, and a hit moves the cursor, so the next
    // click goes on behind it. When nothing more is found the cursor stays where it is; the search
    // does not start again at the top.
    connect(next, &QPushButton::clicked, &dialog, [view, field, matchCase] {
        view->find(field->text(),
                   matchCase->isChecked() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags());
    });
    dialog.adjustSize();
    // Places the dialog at the view's left edge and half its height: in a view 400 pixels high it
    // opens 200 pixels below the top.
    dialog.move(view->mapToGlobal(QPoint(0, view->height() / 2)));
    dialog.exec();
}

void MainFormPages::OnLinkClicked(const QString& target, Qt::KeyboardModifiers modifiers) {
    // HotSpotClick works on a copy of the input's state. The edit reaches the input box only in
    // the InputChanged case, so a click of another kind leaves the typed text alone.
    CommandLine::Input input = m_memo1->CoreInput();
    const HotSpotAction action = HotSpotClick(target, modifiers, input);
    switch (action.kind) {
    case HotSpotAction::InputChanged:
        m_memo1->SetCoreInput(input);
        m_memo1->setFocus();
        break;
    case HotSpotAction::BoardEntry: {
        const MessageBoard::HotSpotResult result = m_core.board().BoardHotSpot(action.target);
        if (result.kind == MessageBoard::HotSpotResult::Copy)
            QApplication::clipboard()->setText(result.text);
        else if (result.kind == MessageBoard::HotSpotResult::Paste)
            m_memo1->InsertAtCaret(result.text);
        break;
    }
    case HotSpotAction::Open:
        OpenLink(action.target);
        break;
    default:
        break;
    }
}

void MainFormPages::OpenLink(const QString& target) {
    // The && keeps the question away from web, FTP and mail links. For the rest, an answer other
    // than Yes, including closing the box, ends here without opening anything. The full target is
    // shown so the user can judge it.
    if (!SafeScheme(target) &&
        QMessageBox::question(
            m_window, QLatin1String(Version::kDialogTitle),
            WindowTexts::Text(m_window, QStringLiteral("OpenLink.Caption"), QStringLiteral("Deschideti ?")) +
                QStringLiteral("\n\n") + target) != QMessageBox::Yes)
        return;
    QDesktopServices::openUrl(TargetUrl(target));
}
