/*
 * Runs the options window against a real core, mostly checking that a control on a page ends up in
 * the right setting, file or part of the program. A test opens the window with ShowPage or
 * OpenOptions, changes widgets found by object name or through page accessors, and then applies,
 * confirms or cancels. Results are read from the live settings, from a fresh Settings loaded off
 * the same file, or from the objects that use them. Questions to the user are replaced by
 * functions returning fixed answers. Renaming a widget breaks its lookup here.
 */
#include "app/autostart.h"
#include "app/mainwindowlayout.h"
#include "lang/language.h"
#include "services/fakenotifyports.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"
#include "ui/chatpageview.h"
#include "ui/colourbutton.h"
#include "ui/inputbox.h"
#include "ui/mainformtray.h"
#include "ui/optionsalertspage.h"
#include "ui/optionschannelspage.h"
#include "ui/optionsconnectionpage.h"
#include "ui/optionsfilterspage.h"
#include "ui/optionsfontspage.h"
#include "ui/optionsgeneralpage.h"
#include "ui/optionsinterfacepage.h"
#include "ui/optionsmessagespage.h"
#include "ui/optionsmodespage.h"
#include "ui/optionssoundspage.h"
#include "ui/optionstraypage.h"
#include "ui/tformoptiuni.h"
#include "ui/velkicons.h"
#include "ui/velkmainform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Looks a widget up by type and object name. A missing name is reported and null still goes back
// to the caller, because ASSERT would need a function returning void. Callers use the result at
// once, so the name has to exist.
template <typename T> T* Find(QWidget* window, const char* name) {
    T* widget = window->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(widget) << name;
    return widget;
}

// Holds a network of a single peer, whose core and settings the tests use directly. The references
// are bound from net, so net has to stay the first member.
struct OptionsWindow : ::testing::Test {
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    Settings& settings = core.settings();

    // Reads the settings file into a new object, as a restart would. A value that Apply changed
    // only in memory would not be found this way.
    std::unique_ptr<Settings> NextStart() {
        auto next = std::make_unique<Settings>(net[0].clock);
        EXPECT_TRUE(next->Load(settings.FilePath()));
        return next;
    }
};

TEST_F(OptionsWindow, EveryCommandOpensTheOneWindowAtItsPage) {
    TVELKMainForm form(core);
    struct Case {
        int selector;
        const char* page;
        const char* subPage; // the sub-page shown, when the page has them
    };
    // A null sub-page skips the check of the inner tabs. Where one is given, the command must
    // bring up both levels: selector 3 opens TabMesaje with TabMesajeSub3 in front.
    const Case cases[] = {
        {0, "TabOG", nullptr},
        {1, "TabMods", "TabModsSub2"},
        {2, "TabAlerte", nullptr},
        {3, "TabMesaje", "TabMesajeSub3"},
        {TFormOptiuni::SelectPlugins, "TabPlugins", nullptr},
    };
    TFormOptiuni* first = nullptr;
    for (const Case& c : cases) {
        core.OpenOptions(c.selector);
        TFormOptiuni* window = form.OptionsWindow();
        ASSERT_TRUE(window) << c.selector;
        if (!first)
            first = window;
        EXPECT_EQ(window, first) << c.selector;
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
        EXPECT_EQ(window->Pages()->currentWidget()->objectName().toStdString(), c.page) << c.selector;
        if (c.subPage) {
            auto* sub = window->Pages()->currentWidget()->findChild<QTabWidget*>();
            ASSERT_TRUE(sub);
            EXPECT_EQ(sub->currentWidget()->objectName().toStdString(), c.subPage) << c.selector;
        }
        // Left minimized so that the next command has to restore the window, not just change its
        // page.
        window->showMinimized();
    }
    EXPECT_EQ(form.findChildren<TFormOptiuni*>().size(), 1);

    // The user list's add-to-alerts: the new alert is the one shown.
    core.notifier().AddToAlerts("dan");
    TFormOptiuni* window = form.OptionsWindow();
    EXPECT_EQ(window->Pages()->currentWidget(), window->Alerts());
    ASSERT_NE(window->Alerts()->Users()->currentItem(), nullptr);
    EXPECT_EQ(window->Alerts()->Users()->currentItem()->text(), "dan");

    // Opened again while open: what is being edited stays.
    window->ShowPage(0);
    // The box is flipped but not applied. Opening at another page must not reload the controls, or
    // this edit would be lost.
    auto* magnet = window->findChild<QCheckBox*>("CBMagnet");
    const bool stored = magnet->isChecked();
    magnet->setChecked(!stored);
    core.OpenOptions(3);
    EXPECT_EQ(magnet->isChecked(), !stored);

    // The toolbar button; closed, the window reads afresh.
    window->close();
    // The window is closed at this point, so if no action had this caption the visibility check
    // after the loop would fail.
    for (QAction* action : form.MainToolBar()->actions())
        if (action->text() == "Optiuni") {
            EXPECT_TRUE(action->isEnabled());
            action->trigger();
        }
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Pages()->currentWidget(), window->General());
    EXPECT_EQ(magnet->isChecked(), stored);
    // Ctrl+P from the main window.
    window->close();
    QTest::keyClick(form.Memo1(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(OptionsWindow, ControlsOfEveryPageReachTheirKeysOnApplyAndNotOnCancel) {
    TFormOptiuni window(core);
    window.ShowPage(0);
    struct Case {
        const char* widget;
        QVariant value; // checked state, spin value, combo index or text
        int id;
        const char* stored;
    };
    // The stored text need not look like the control. RBImageSize2 ticked stores False under
    // ImageNormalSize, and RGLocMesajePrivateItem0 ticked stores 5, not its index 0. Item names
    // count from 0, so CGMesajeSistemItem4 goes to the first key plus 4, while CBBalonMesaj6
    // counts from 1 and goes to the first key plus 5.
    const Case cases[] = {
        {"CBOpenChat", false, SettingId::OpenChat, "False"},
        {"SpinRefreshTime", 12, SettingId::RefreshTime, "12"},
        {"CBMagnet", false, SettingId::Magnet, "False"},
        {"cbPosTabs", 1, SettingId::TabsPosition, "1"},
        {"edDefaultgroup", "Birou", SettingId::DefaultGroup, "Birou"},
        {"rgDefaultActionListItem1", true, SettingId::DefaultAction, "1"},
        {"CBArataSmile", false, SettingId::ShowSmiles, "False"},
        {"SpinImageWidth", 320, SettingId::ImageWidth, "320"},
        {"RBImageSize2", true, SettingId::ImageNormalSize, "False"},
        {"ComboCeasNormal", "[hh:nn:ss]", SettingId::TimeNFormat, "[hh:nn:ss]"},
        {"cgAvatarsItem1", true, SettingId::AvatarShowInChat, "True"},
        {"SpinAvatarSize3", 30, SettingId::AvatarMaxSizeInList, "30"},
        {"SpinBalonHide", 11, SettingId::BalloonTime, "11"},
        {"RGLocMesajePrivateItem0", true, 1410, "5"}, // the window besides the line on #Main
        {"CGChatInFataItem3", true, 1409, "True"},
        {"CGMesajeSistemItem4", false, SettingId::SystemMessageShow1 + 4, "False"},
        {"CBBalonMesaj6", false, SettingId::SystemMessageBalloon1 + 5, "False"},
        {"CGFiltruActivItem4", false, SettingId::FilterActive1 + 4, "False"},
        {"CGLogOptItem1", false, SettingId::LogOption2, "False"},
        {"SpinLogSize", 2048, SettingId::LogSize, "2048"},
        {"CGModuriMiscItem0", false, SettingId::RememberMode, "False"},
        {"CGModOcupatItem2", false, 1822, "False"},
        {"SpinInboxLimit", 40, 2001, "40"},
        {"CGMiscDownloadItem6", true, 2016, "True"},
        {"CGAfterDownloadItem3", false, 2023, "False"},
        {"CBSunetPropriu", false, 2101, "False"},
        {"CBIconAlertaDoarInFata", false, 2201, "False"},
        {"CGIconAlertaItem16", false, 2226, "False"},
        {"CBCanaleInfoVisible", false, SettingId::ShowActiveChannels, "False"},
        {"SpinMulticastTTL", 9, SettingId::MulticastTtl, "9"},
        {"RBConnection2", true, SettingId::ConnectionType, "1"},
    };
    // Puts a case's value into its widget according to the widget's real type. Check boxes and
    // radio buttons share QAbstractButton. An editable combo takes text and a fixed one takes an
    // index, so "[hh:nn:ss]" is typed while cbPosTabs picks entry 1. ASSERT and FAIL leave only
    // this lambda, and the loop goes on with the next case.
    const auto set = [&window](const Case& c) {
        QWidget* widget = window.findChild<QWidget*>(QLatin1String(c.widget));
        ASSERT_TRUE(widget) << c.widget;
        if (auto* box = qobject_cast<QAbstractButton*>(widget))
            box->setChecked(c.value.toBool());
        else if (auto* spin = qobject_cast<QSpinBox*>(widget))
            spin->setValue(c.value.toInt());
        else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->isEditable())
            combo->setEditText(c.value.toString());
        else if (combo)
            combo->setCurrentIndex(c.value.toInt());
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            edit->setText(c.value.toString());
        else
            FAIL() << c.widget;
    };
    QStringList before;
    for (const Case& c : cases) {
        // Read before the control is touched, so a control that wrote to the settings at once
        // would be caught after Cancel.
        before << settings.GetSetting(c.id);
        set(c);
    }
    window.ButtonCancelClick();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(settings.GetSetting(cases[i].id), before[qsizetype(i)]) << cases[i].widget;

    // Shown again: the stored values, not the cancelled ones.
    window.ShowPage(0);
    for (const Case& c : cases)
        set(c);
    window.ButtonApplyClick();
    const std::unique_ptr<Settings> next = NextStart();
    for (const Case& c : cases)
        EXPECT_EQ(next->GetSetting(c.id).toStdString(), c.stored) << c.widget;
}

TEST_F(OptionsWindow, ApplyShowsTheEffectsOnTheMainWindow) {
    TVELKMainForm form(core);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    settings.SetSetting(SettingId::Transparent, true);
    core.OpenOptions(0);
    TFormOptiuni* window = form.OptionsWindow();

    // Tray icon set and visibility.
    window->Tray()->IconSet(3)->setChecked(true);
    Find<QCheckBox>(window, "CBAscundeIcon")->setChecked(true);
    // Translucency level.
    window->General()->TranslucencyLevel()->setValue(2);
    // The list on the left.
    Find<QComboBox>(window, "cbPosUserList")->setCurrentIndex(1);
    // The chat background and the moving smileys of the open pages.
    window->Interface()->Fonts()->ColourChoice()->setCurrentIndex(8);
    // Stands in for the colour dialog, so the click below gets this colour at once. Entry 8 of the
    // colour list is selected first, and its key is FontColor1 + 8.
    window->Interface()->Fonts()->ChosenColour()->askColour = [](const QColor&) {
        return QColor(10, 20, 30);
    };
    window->Interface()->Fonts()->ChosenColour()->click();
    Find<QCheckBox>(window, "CBArataSmileAnimat")->setChecked(false);
    // #Main for system messages only.
    Find<QCheckBox>(window, "CBDisableMain")->setChecked(true);
    window->ButtonApplyClick();

    // QIcon has no comparison, so both icons are drawn at 16 pixels and the images compared.
    EXPECT_EQ(form.Tray()->TrayIcon()->icon().pixmap(16).toImage(),
              VelkIcons::TrayIcon(3).pixmap(16).toImage());
    EXPECT_FALSE(form.Tray()->TrayIcon()->isVisible());
    // Opacity gives a level out of 255, while windowOpacity runs from 0 to 1.
    EXPECT_DOUBLE_EQ(form.windowOpacity(), MainWindowLayout::Opacity(2) / 255.0);
    QWidget* listPanel = form.PageControlLista()->parentWidget();
    auto* split = qobject_cast<QSplitter*>(listPanel->parentWidget());
    ASSERT_TRUE(split);
    EXPECT_EQ(split->indexOf(listPanel), 0);
    EXPECT_EQ(form.PageView(0)->palette().color(QPalette::Base), QColor(10, 20, 30));
    EXPECT_EQ(settings.GetInt(SettingId::FontColor1 + 8), ColourButton::Stored(QColor(10, 20, 30)));
    EXPECT_FALSE(form.PageView(0)->AnimatesSmileys());
    EXPECT_EQ(form.MainPageControl()->tabText(0), "System");

    // Back: the icon shows again, the smileys move.
    Find<QCheckBox>(window, "CBAscundeIcon")->setChecked(false);
    Find<QCheckBox>(window, "CBArataSmileAnimat")->setChecked(true);
    window->ButtonOKClick();
    EXPECT_FALSE(window->isVisible());
    // On a system without a tray the icon may stay invisible, so that case is let through.
    EXPECT_TRUE(form.Tray()->TrayIcon()->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_TRUE(form.PageView(0)->AnimatesSmileys());
}

TEST_F(OptionsWindow, TheChosenNickRenames) {
    TFormOptiuni window(core);
    // Answers the nick question without a dialog. The blanks around the name have to be trimmed:
    // the combo, the nick and the nick list must all hold "Ana Maria".
    window.General()->askNick = [](const QString&) { return std::optional<QString>("  Ana Maria  "); };
    window.ShowPage(0);
    Find<QToolButton>(&window, "SBPlus")->click();
    EXPECT_TRUE(Find<QRadioButton>(&window, "RBPorecla")->isChecked());
    EXPECT_EQ(window.General()->NickChoice()->currentText(), "Ana Maria");
    window.ButtonApplyClick();
    EXPECT_EQ(core.localUser().Nick(), "Ana Maria");
    EXPECT_EQ(core.localUser().NickList(), QStringList{"Ana Maria"});
    EXPECT_EQ(settings.GetInt(SettingId::NickOptions), 3);

    Find<QRadioButton>(&window, "RBCompName")->setChecked(true);
    window.ButtonApplyClick();
    EXPECT_EQ(core.localUser().Nick(), "PC0");
}

TEST(OptionsWindowConnection, ApplyOfANewUdpPortEnablesTheResetWhichReconnects) {
    PeerNetwork net(2, PeerNetwork::Mode::Broadcast);
    ASSERT_TRUE(net[0].started && net[1].started);
    TFormOptiuni window(*net[0].core);
    window.ShowPage(0);
    QPushButton* reset = window.Connection()->ResetButton();
    EXPECT_FALSE(reset->isEnabled());
    const quint16 port = PeerNetwork::FreshPortPair();
    window.Connection()->UdpPort()->setValue(port);
    window.ButtonApplyClick();
    EXPECT_TRUE(reset->isEnabled());
    EXPECT_EQ(net[0].core->settings().GetInt(SettingId::UdpPort), port);

    // Apply alone did not reconnect.
    net[1].network().SendDatagram("*", "TEXT0still here");
    ASSERT_TRUE(net.WaitAllReceived("TEXT0still here", {0}));

    reset->click();
    EXPECT_FALSE(reset->isEnabled());
    // Peer 1 has to be moved to the same port through its own settings, or its datagrams would
    // miss peer 0.
    net[1].core->settings().SetSetting(SettingId::UdpPort, int(port));
    ASSERT_TRUE(net[1].network().ResetConnection());
    net[1].network().SendDatagram("*", "TEXT0on the new port");
    ASSERT_TRUE(net.WaitAllReceived("TEXT0on the new port", {0}));
    // Shown again, the button stays off until the next change.
    window.ShowPage(0);
    EXPECT_FALSE(reset->isEnabled());
}

TEST_F(OptionsWindow, AnEmptiedBroadcastListComesBackAsTheLimitedBroadcastAfterARestart) {
    TFormOptiuni window(core);
    window.ShowPage(0);
    QListWidget* list = window.Connection()->BroadcastList();
    ASSERT_GE(list->count(), 1);
    QPushButton* remove = Find<QPushButton>(&window, "btnDelIp");
    // The top address is removed until the limited broadcast stands there. Removing the last
    // address must put that one in its place, so item(0) still exists. Ten rounds bound the loop
    // in case a removal has no effect.
    for (int guard = 0; guard < 10 && list->item(0)->text() != "255.255.255.255"; ++guard) {
        list->setCurrentRow(0);
        remove->click();
    }
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "255.255.255.255");
    // Addresses only.
    window.Connection()->AddressEntry()->setText("printer");
    Find<QPushButton>(&window, "btnAddIp")->click();
    EXPECT_EQ(list->count(), 1);
    window.ButtonOKClick();
    EXPECT_EQ(NextStart()->GetList(SettingId::BroadcastList), QStringList{"255.255.255.255"});
}

TEST_F(OptionsWindow, ABadStoredValueInOneGroupLeavesTheOthersAndIsStoredBackRepaired) {
    settings.SetSetting(SettingId::TransLevel, "abc");
    settings.SetSetting(SettingId::Magnet, false);
    settings.SetSetting(SettingId::SmileLimit, "1000");
    settings.SetSetting(SettingId::ShowSmiles, false);
    settings.SetSetting(SettingId::MulticastGroup, "10.0.0.1");
    settings.SetSetting(SettingId::BalloonTime, 9);
    TFormOptiuni window(core);
    window.ShowPage(0);
    // An unreadable level falls back to 5, whereas the number that is too large is brought down to
    // the top of its range.
    EXPECT_EQ(window.General()->TranslucencyLevel()->value(), 5);
    EXPECT_FALSE(Find<QCheckBox>(&window, "CBMagnet")->isChecked());
    EXPECT_EQ(Find<QSpinBox>(&window, "SpinSmileLimit")->value(), 99);
    EXPECT_FALSE(Find<QCheckBox>(&window, "CBArataSmile")->isChecked());
    EXPECT_EQ(window.Connection()->MulticastGroup()->text(), "231.0.0.1");
    EXPECT_EQ(Find<QSpinBox>(&window, "SpinBalonHide")->value(), 9);
    window.ButtonApplyClick();
    EXPECT_EQ(settings.GetSetting(SettingId::TransLevel), "5");
    EXPECT_EQ(settings.GetSetting(SettingId::SmileLimit), "99");
    EXPECT_EQ(settings.GetSetting(SettingId::MulticastGroup), "231.0.0.1");

    // A group typed wrong keeps the stored one.
    window.Connection()->MulticastGroup()->setText("240.1.1.1");
    window.ButtonApplyClick();
    EXPECT_EQ(settings.GetSetting(SettingId::MulticastGroup), "231.0.0.1");
    EXPECT_EQ(window.Connection()->MulticastGroup()->text(), "231.0.0.1");
    window.Connection()->MulticastGroup()->setText("224.5.6.7");
    window.ButtonApplyClick();
    EXPECT_EQ(settings.GetSetting(SettingId::MulticastGroup), "224.5.6.7");
}

TEST_F(OptionsWindow, TheRunAtStartBoxCreatesAndRemovesTheAutostartEntry) {
    QTemporaryDir config;
    // The entry is expected below XDG_CONFIG_HOME, so the variable is pointed at a temporary
    // folder and the user's own autostart folder is left alone. It has to be set before the window
    // reads the box.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString entry = config.path() + "/autostart/VelkChat.desktop";
    {
        TFormOptiuni window(core);
        window.ShowPage(0);
        QCheckBox* box = window.General()->StartUpBox();
        EXPECT_FALSE(box->isChecked());
        box->setChecked(true);
        window.ButtonApplyClick();
        EXPECT_TRUE(QFileInfo(entry).isFile());
    }
    {
        // A second window starts with no widget state from the first, so its ticked box must come
        // from what was stored.
        TFormOptiuni window(core);
        window.ShowPage(0);
        QCheckBox* box = window.General()->StartUpBox();
        EXPECT_TRUE(box->isChecked());
        box->setChecked(false);
        window.ButtonApplyClick();
        EXPECT_FALSE(QFileInfo::exists(entry));
    }
    // A null value means the variable was not set at all; it is then removed again rather than
    // left as an empty string.
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(OptionsWindow, ListsOfThePagesReachTheirOwners) {
    TFormOptiuni window(core);
    window.ShowPage(3);
    // A word filter.
    OptionsFiltersPage* filters = window.Messages()->Filters();
    filters->Lists()->setCurrentIndex(2);
    filters->Entry()->setText("reclama");
    Find<QPushButton>(&window, "ButtonFiltru1A")->click();
    EXPECT_EQ(filters->List(2)->count(), 1);
    // A mode message.
    window.Modes()->Messages(3)->item(0)->setText("la pranz");
    // An alert on arrival with a beep.
    window.Pages()->setCurrentWidget(window.Alerts());
    Find<QPushButton>(&window, "ButtonAdaugaAO")->click();
    QListWidget* users = window.Alerts()->Users();
    // The new alert is the current item after the click, and the flag, pitch and length set below
    // belong to it. Its check mark is stored as Enabled.
    users->currentItem()->setText("ana");
    users->currentItem()->setCheckState(Qt::Checked);
    window.Alerts()->Flag(OnlineAlerts::ArrivalSpeaker)->setChecked(true);
    window.Alerts()->Hz(OnlineAlerts::ArrivalSpeaker)->setValue(880);
    window.Alerts()->Ms(OnlineAlerts::ArrivalSpeaker)->setValue(120);
    // A favourite password channel.
    QStringList answers = {"secret", "pw"};
    window.Channels()->askText = [&answers](const QString&, bool) {
        return std::optional<QString>(answers.takeFirst());
    };
    Find<QToolButton>(&window, "BtnCanalAddPass")->click();
    window.ButtonApplyClick();

    EXPECT_EQ(core.network().filter().Words, QStringList{"reclama"});
    EXPECT_EQ(core.localUser().LatestModeMessage(3), "la pranz");
    OnlineAlerts& alerts = core.notifier().alerts();
    ASSERT_EQ(alerts.Count(), 1);
    EXPECT_EQ(alerts.Item(0, OnlineAlerts::User), "ana");
    EXPECT_TRUE(alerts.On(0, OnlineAlerts::Enabled));
    // A leading 1 for switched on, then the pitch, then # and the length: on, 880 and 120 give
    // 1880#120.
    EXPECT_EQ(alerts.Item(0, OnlineAlerts::ArrivalSpeaker), "1880#120");
    EXPECT_EQ(core.favourites().Entries, QStringList{"1@secret"});
    EXPECT_EQ(core.favourites().Passwords, QStringList{"pw"});
    EXPECT_EQ(Find<QToolButton>(&window, "BtnCanalAddPass")->toolTip(),
              "@" + Find<QToolButton>(&window, "BtnCanalAdd")->toolTip());
}

TEST_F(OptionsWindow, TheSoundTestPlaysTheChosenWaveAndBeep) {
    FakeSound sound;
    // The fake is a local and is destroyed before the fixture's core, which is why the port is set
    // back to null at the end.
    core.notifier().SetSoundPort(&sound);
    QFile wave(core.SoundsDir() + "bell.wav");
    ASSERT_TRUE(wave.open(QIODevice::WriteOnly));
    wave.write("RIFF");
    wave.close();
    TFormOptiuni window(core);
    window.ShowPage(0);
    OptionsSoundsPage* sounds = window.Sounds();
    QTreeWidgetItem* row = sounds->Events()->topLevelItem(1);
    sounds->Events()->setCurrentItem(row);
    // Columns 1 and 2 switch the two sounds of the event separately. Both are ticked, so one click
    // on the test button has to give a wave and a beep.
    row->setCheckState(1, Qt::Checked);
    row->setCheckState(2, Qt::Checked);
    sounds->WaveEdit()->setText("bell.wav");
    // setText does not send textEdited, which Qt keeps for typing, so the signal is sent by hand
    // to let the page see an edit.
    Q_EMIT sounds->WaveEdit()->textEdited("bell.wav");
    sounds->HzSpin()->setValue(700);
    sounds->MsSpin()->setValue(90);
    // The names come from the tray page's event list.
    EXPECT_EQ(row->text(0), Find<QCheckBox>(&window, "CGIconAlertaItem1")->text());
    sounds->TestButton()->click();
    EXPECT_EQ(sound.Waves(), QStringList{core.SoundsDir() + "bell.wav"});
    // A beep of the start-up's own arrival may still reach the fake first: the test's tone is looked for.
    EXPECT_TRUE(WaitFor([&] {
        const auto tones = sound.Tones();
        return std::find(tones.begin(), tones.end(), std::make_pair(700, 90)) != tones.end();
    }));
    // Not applied by the test.
    EXPECT_EQ(settings.GetInt(2121), 2);
    window.ButtonApplyClick();
    EXPECT_EQ(settings.GetInt(2121), 3);
    EXPECT_EQ(settings.GetSetting(2141), "bell.wav");
    core.notifier().SetSoundPort(nullptr);
}

// With VELK_SCREENSHOT_DIR set (scripts/screenshots runs it under Xvfb): every page and sub-page.
TEST_F(OptionsWindow, Screenshots) {
    // Makes pictures rather than checks values, so a run without the variable skips it.
    const QString dir = qEnvironmentVariable("VELK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VELK_SCREENSHOT_DIR not set";
    core.notifier().AddToAlerts("ana");
    core.localUser().SetNick(LocalUser::FromList, "Ana");
    core.localUser().NewModeMessage(2, "La telefon, revin imediat");
    core.localUser().NewModeMessage(3, "Plecat la masa");
    core.localUser().NewModeMessage(1, "Salut!");
    // The shipped languages, so the language button shows its title; every page in both.
    const QDir shipped(QStringLiteral(VELK_SOURCE_DIR "/data/Lang"));
    for (const QString& name : shipped.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped.filePath(name), core.LangDir() + name));
    core.language().LoadLanguageList();
    TFormOptiuni window(core);
    window.ShowPage(0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTabWidget* pages = window.Pages();
    // Two passes over the same open window. The second switches to language 1 first and saves
    // under options-en-, which leaves the earlier pictures in place.
    for (const QString& prefix : {QStringLiteral("options-"), QStringLiteral("options-en-")}) {
        if (prefix != QStringLiteral("options-"))
            core.language().SwitchLanguage(1);
        for (int p = 0; p < pages->count(); ++p) {
            pages->setCurrentIndex(p);
            QWidget* page = pages->widget(p);
            // Direct children only, so that a tab widget deeper in a page is not taken for its row
            // of sub-pages.
            auto* sub = page->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
            const int subPages = sub ? sub->count() : 1;
            for (int s = 0; s < subPages; ++s) {
                if (sub)
                    sub->setCurrentIndex(s);
                QApplication::processEvents();
                // Indexes start at 0: sub-page 2 of page 1 becomes options-1-2.png, while a page 0
                // without sub-pages becomes options-0.png.
                const QString name =
                    sub ? prefix + QStringLiteral("%1-%2").arg(p).arg(s) : prefix + QString::number(p);
                ASSERT_TRUE(window.grab().save(dir + u'/' + name + ".png")) << name.toStdString();
            }
        }
    }
}

} // namespace
