/*
 * Shows the favourite channels beside the channels open now. Favourites live in model().lists() as
 * a flag character followed by the name, and a list row equals the favourite's index there. Adding
 * or removing one changes the model first and refills the list only if the model accepted it. The
 * open channels are a snapshot of the core's pages, taken on Read, after a join and on the refresh
 * button. Names and passwords are asked for through askText, a replaceable function that opens
 * dialogs by default.
 */
#include "ui/optionschannelspage.h"

#include "app/chatcore.h"
#include "app/version.h"
#include "settings/optionsmodel.h"
#include "settings/settingids.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

OptionsChannelsPage::OptionsChannelsPage(OptionsModel& options, QWidget* parent)
    : OptionsPage(options, "TabChannels", parent) {
    // The ok flag separates a cancelled dialog, nullopt, from an accepted but empty text.
    askText = [this](const QString& label, bool secret) -> std::optional<QString> {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, QLatin1String(Version::kDialogTitle), label,
                                  secret ? QLineEdit::Password : QLineEdit::Normal, QString(), &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QGridLayout;
    lists->addWidget(
        NewLabel(this, "LabelCanaleFavorite", QStringLiteral("Canale favorite (bifate: intra la pornire):")),
        0, 0);
    m_favourites = new QListWidget(this);
    m_favourites->setObjectName(QStringLiteral("ListCanaleFavorite"));
    lists->addWidget(m_favourites, 1, 0);
    auto* favouriteButtons = new QHBoxLayout;
    QToolButton* add = NewToolButton(this, "BtnCanalAdd", "page-channel", QStringLiteral("Adauga un canal"),
                                     QStringLiteral("+#"));
    QToolButton* addPassword =
        NewToolButton(this, "BtnCanalAddPass", "page-password", QString(), QStringLiteral("+@"));
    QToolButton* remove = NewToolButton(this, "BtnCanalDel", "icon1-delete", QStringLiteral("Sterge canalul"),
                                        QStringLiteral("-"));
    QPushButton* join = NewButton(this, "BtnCanalActivate", QStringLiteral("Intra pe canal"));
    favouriteButtons->addWidget(add);
    favouriteButtons->addWidget(addPassword);
    favouriteButtons->addWidget(remove);
    favouriteButtons->addStretch();
    favouriteButtons->addWidget(join);
    lists->addLayout(favouriteButtons, 2, 0);

    lists->addWidget(NewLabel(this, "LabelCanaleActive", QStringLiteral("Canale active:")), 0, 1);
    m_active = new QListWidget(this);
    m_active->setObjectName(QStringLiteral("ListCanaleActive"));
    lists->addWidget(m_active, 1, 1);
    auto* activeButtons = new QHBoxLayout;
    QPushButton* toFavourites = NewButton(this, "BtnCanalAddfav", QStringLiteral("Adauga la favorite"));
    QToolButton* refresh = NewToolButton(this, "BtnCanalRefresh", nullptr,
                                         QStringLiteral("Reimprospateaza lista"), QStringLiteral("\u21bb"));
    activeButtons->addWidget(toFavourites);
    activeButtons->addStretch();
    activeButtons->addWidget(refresh);
    lists->addLayout(activeButtons, 2, 1);
    layout->addLayout(lists, 1);
    layout->addWidget(NewCheck(this, "CBCanaleInfoVisible",
                               QStringLiteral("Ceilalti vad canalele mele in informatiile despre mine"),
                               SettingId::ShowActiveChannels));
    layout->addWidget(NewLabel(this, "LabelTipCanale",
                               QStringLiteral("#canal: canal deschis      @canal: canal cu parola")));

    connect(add, &QToolButton::clicked, this, [this] { AddFavourite(false); });
    connect(addPassword, &QToolButton::clicked, this, [this] { AddFavourite(true); });
    connect(remove, &QToolButton::clicked, this, [this] {
        const int row = m_favourites->currentRow();
        if (model().lists().RemoveFavourite(row))
            FillFavourites(std::min(row, int(model().lists().Favourites().size()) - 1));
    });
    // Rows are filled in the order of the favourites, so the row serves as the model's index.
    // FillFavourites blocks this signal while it sets the ticks.
    connect(m_favourites, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        model().lists().SetAutoJoin(m_favourites->row(item), item->checkState() == Qt::Checked);
    });
    connect(join, &QPushButton::clicked, this, [this] {
        const int row = m_favourites->currentRow();
        const OptionLists& lists = model().lists();
        if (row < 0 || row >= lists.Favourites().size())
            return;
        // Dropping the flag character leaves the channel's name, and its first sign decides how to
        // join: "1@club" gives "@club" and takes the password of the same row, while "0#music"
        // gives "#music" and needs none.
        const QString name = lists.Favourites().at(row).mid(1);
        Channels& channels = model().core().channels();
        if (name.startsWith(u'@'))
            channels.JoinPasswordChannel(name, lists.FavouritePasswords().value(row), true);
        else
            channels.JoinChannel(name, true);
        // The active list does not follow the pages by itself, so it is read again after the join.
        FillActive();
    });
    connect(toFavourites, &QPushButton::clicked, this, [this] {
        // The item carries the page index from the last FillActive, not its own row. The number of
        // pages may have dropped since, hence the range check before the page is read.
        const int index = m_active->currentItem() ? m_active->currentItem()->data(Qt::UserRole).toInt() : -1;
        const ChatPages& pages = model().core().pages();
        if (index < 0 || index >= pages.Count())
            return;
        if (model().lists().AddFavourite(pages.Page(index).key, pages.Page(index).password))
            FillFavourites(int(model().lists().Favourites().size()) - 1);
    });
    connect(refresh, &QToolButton::clicked, this, &OptionsChannelsPage::FillActive);
    RefreshDerivedTexts();
}

// Runs at the end of the constructor, where the password button still has an empty tip, and can
// run again when the add button's text changes. A tip "Adauga un canal" becomes "@Adauga un
// canal".
void OptionsChannelsPage::RefreshDerivedTexts() {
    // The password channel's button says the same with the password sign.
    auto* add = findChild<QToolButton*>(QStringLiteral("BtnCanalAdd"));
    auto* addPassword = findChild<QToolButton*>(QStringLiteral("BtnCanalAddPass"));
    if (add && addPassword)
        addPassword->setToolTip(QLatin1Char('@') + add->toolTip());
}

// Asks for a name and, for a password channel, a password, then adds the favourite and selects the
// last row. Cancelling either question, a blank name or an empty password leaves the favourites as
// they were. The pressed button's tip serves as the question.
void OptionsChannelsPage::AddFavourite(bool withPassword) {
    auto* button = findChild<QToolButton*>(withPassword ? QStringLiteral("BtnCanalAddPass")
                                                        : QStringLiteral("BtnCanalAdd"));
    const std::optional<QString> name = askText(button->toolTip(), false);
    if (!name || name->trimmed().isEmpty())
        return;
    QString password;
    if (withPassword) {
        const std::optional<QString> typed = askText(QStringLiteral("Password ?"), true);
        if (!typed || typed->isEmpty())
            return;
        // The password is kept exactly as typed; only the name is trimmed.
        password = *typed;
    }
    QString typed = name->trimmed();
    // Gives a password channel its sign: "#club" and "club" both become "@club", and "@club"
    // stays. The join button later tells the kinds apart by this sign.
    if (withPassword && !typed.startsWith(u'@'))
        typed = typed.startsWith(u'#') ? u'@' + typed.mid(1) : u'@' + typed;
    if (model().lists().AddFavourite(typed, password))
        FillFavourites(int(model().lists().Favourites().size()) - 1);
}

// Without the blocker, setting each tick would emit itemChanged and write the auto-join flag back
// to the model in the middle of the loop over its favourites.
void OptionsChannelsPage::FillFavourites(int selected) {
    const QSignalBlocker blocker(m_favourites);
    m_favourites->clear();
    for (const QString& entry : model().lists().Favourites()) {
        auto* item = new QListWidgetItem(entry.mid(1), m_favourites);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.startsWith(u'1') ? Qt::Checked : Qt::Unchecked);
    }
    m_favourites->setCurrentRow(selected);
}

void OptionsChannelsPage::FillActive() {
    m_active->clear();
    const ChatPages& pages = model().core().pages();
    for (int i = 0; i < pages.Count(); ++i) {
        const TChannelData& page = pages.Page(i);
        // Pages of other kinds are skipped, so rows and page indexes can differ: with such a page
        // at 0 and channels at 1 and 2, rows 0 and 1 carry 1 and 2.
        if (page.kind != TChannelData::OpenChannel && page.kind != TChannelData::PasswordChannel)
            continue;
        auto* item = new QListWidgetItem(page.caption, m_active);
        item->setData(Qt::UserRole, i);
    }
}

void OptionsChannelsPage::Read() {
    OptionsPage::Read();
    // Selects the first favourite, or nothing when there are none.
    FillFavourites(model().lists().Favourites().isEmpty() ? -1 : 0);
    FillActive();
}
