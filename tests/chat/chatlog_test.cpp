#include "app/clock.h"
#include "chat/chatlog.h"
#include "chat/chatpages.h"
#include "chat/markuprenderer.h"
#include "lang/catalogue.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct LogFixture : ::testing::Test {
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    Settings settings{clock};
    Catalogue catalogue;
    SmileyCodes smileys;
    MarkupRenderer renderer{settings, smileys, dir.path() + "/"};
    ChatPages pages{settings, catalogue, clock, renderer, [](const QByteArray&, const QByteArray&) {}};
    std::unique_ptr<ChatLog> log;

    void SetUp() override {
        settings.SetSetting(SettingId::LogsDir, dir.path() + "/Logs/");
        settings.SetSetting(SettingId::LogOption1, false);
        log = std::make_unique<ChatLog>(settings, clock, catalogue, pages);
        pages.CreateFixedPages();
    }
    QByteArray Read(const QString& name) {
        QFile f(dir.path() + "/Logs/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(LogFixture, PagesLogTheirOpeningLinesAndClosingButNeverTheBoard) {
    pages.AppendLine("hello", 0, QString(), ChatPages::System);
    pages.AppendLine("board line", 1, QString(), ChatPages::System);
    const int games = pages.AddPage("#games", "#games", QString(), TChannelData::OpenChannel);
    pages.ClosePage(games);

    const QByteArray main = Read("#Main.Log.html");
    EXPECT_TRUE(
        main.startsWith("<hr><b><div align=\"center\">.:: Log deschis  12.13.2026 10:00:00 ::.</b></div>"))
        << main.constData();
    EXPECT_TRUE(main.contains("hello</b></i></u></s></a></font><br>"));
    EXPECT_FALSE(main.contains("size=")); // the size part stays out of the log
    EXPECT_EQ(QDir(dir.path() + "/Logs").entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(Read("#games.Log.html").endsWith(".:: Log inchis  12.13.2026 10:00:00 ::.</b></div><hr>"));
}

TEST_F(LogFixture, LogsRotatePastTheSizeLimitAndGoIntoMonthFolders) {
    settings.SetSetting(SettingId::LogSize, 1);
    const QString line(300, 'x');
    for (int i = 0; i < 12; ++i)
        pages.AppendLine(line, 0, QString(), ChatPages::System);
    EXPECT_TRUE(QFile::exists(dir.path() + "/Logs/#Main.Log(2).html"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/Logs/#Main.Log(3).html"));
    EXPECT_LE(QFileInfo(dir.path() + "/Logs/#Main.Log.html").size(), 2 * 1024);

    settings.SetSetting(SettingId::LogOption1, true);
    pages.AppendLine("monthly", 0, QString(), ChatPages::System);
    const QString month = QLocale().monthName(12) + "_2026/#Main.Log.html";
    EXPECT_TRUE(Read(month).contains("monthly")) << month.toStdString();
}

TEST_F(LogFixture, NamesFromPeersStayPlainFileNamesInsideTheLogFolder) {
    const QStringList captions = {"../../etc/passwd",   "..",     ".hidden", "a/b\\c",
                                  QString("x\ny\x01z"), QString()};
    for (const QString& caption : captions) {
        const QString name = ChatLog::SafeFileName(caption);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(name.contains('/') || name.contains('\\') || name.contains("..") || name.startsWith('.'))
            << name.toStdString();
        for (const QChar c : name)
            EXPECT_GE(c.unicode(), 0x20);
    }
    const int page = pages.OpenPrivateChat("../../escape", "10.0.0.9", false, false);
    pages.AppendLine("hi", page, QString(), ChatPages::Received);
    EXPECT_FALSE(QFile::exists(dir.path() + "/escape.Log.html"));
    EXPECT_EQ(QDir(dir.path() + "/Logs").entryList(QDir::Files).size(), 2);
}

} // namespace
