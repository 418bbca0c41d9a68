/*
 * Appends entries to a private message log in a temporary folder and reads the files back. The
 * folder and the on/off switch come from Settings, and the time from a ManualClock that a test
 * advances itself, so exact bytes can be compared. Also covered are the size bound with its one
 * older file and a link standing in the log's place.
 */
#include "app/clock.h"
#include "messages/privatemessagelog.h"
#include "settings/settingids.h"
#include "settings/settings.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The member order matters: settings takes the clock and logs is built from dir.
struct PrivateMessageLogFile : ::testing::Test {
    QTemporaryDir dir;
    ManualClock clock;
    Settings settings{clock};
    QString logs = dir.filePath("Logs/");
    void SetUp() override {
        QDir().mkpath(logs);
        settings.SetSetting(SettingId::LogsDir, logs);
        settings.SetSetting(SettingId::CreateLog1 + 3, true);
    }
};

TEST_F(PrivateMessageLogFile, AnEntryIsTheMarkNickComputerTimeTheTextAndAnEmptyLine) {
    PrivateMessageLog log(settings, clock);
    ASSERT_TRUE(log.Append("ana", "PC-ana", "one\r\ntwo"));
    clock.Advance(61000);
    ASSERT_TRUE(log.Append("bob", "PC-bob", "x"));
    EXPECT_EQ(ReadAll(logs + "PrivateMessages.Log"),
              "*>*\r\nana\r\nPC-ana\r\n01.05.2026 12:00:00\r\none\r\ntwo\r\n\r\n"
              "*>*\r\nbob\r\nPC-bob\r\n01.05.2026 12:01:01\r\nx\r\n\r\n");

    // The switch is looked up at each Append, so an existing log object stops writing too.
    settings.SetSetting(SettingId::CreateLog1 + 3, false);
    EXPECT_FALSE(log.Append("ana", "PC-ana", "not logged"));
    EXPECT_FALSE(ReadAll(logs + "PrivateMessages.Log").contains("not logged"));
}

TEST_F(PrivateMessageLogFile, AFolderSettingWithoutItsSlashStillKeepsTheFileInsideTheFolder) {
    // Plain joining of folder and file name would put the file beside the folder, under the second
    // name checked below.
    settings.SetSetting(SettingId::LogsDir, dir.filePath("Logs"));
    PrivateMessageLog log(settings, clock);
    ASSERT_TRUE(log.Append("ana", "PC-ana", "x"));
    EXPECT_TRUE(QFile::exists(logs + "PrivateMessages.Log"));
    EXPECT_FALSE(QFile::exists(dir.filePath("LogsPrivateMessages.Log")));
}

TEST_F(PrivateMessageLogFile, AFloodOfEntriesKeepsTheLogWithinTwiceItsBound) {
    constexpr qint64 bound = 1000;
    PrivateMessageLog log(settings, clock, bound);
    const QString text(100, QLatin1Char('m'));
    // An entry is 143 bytes plus the digits of i. At 146 bytes six fit into 1000 (876) and a
    // seventh would make 1022, so a file set aside when full is well above half the bound.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(log.Append("ana", "PC-ana", text + QString::number(i)));
    const qint64 current = QFileInfo(logs + "PrivateMessages.Log").size();
    const qint64 old = QFileInfo(logs + "PrivateMessages.Old.Log").size();
    EXPECT_LE(current, bound);
    EXPECT_LE(old, bound);
    EXPECT_GT(old, bound / 2);
    // The newest entry is in the current file, and nothing else was made in the folder.
    EXPECT_TRUE(ReadAll(logs + "PrivateMessages.Log").contains((text + "199").toUtf8()));
    EXPECT_EQ(QDir(logs).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2);
    // An entry that could never fit is not written.
    EXPECT_FALSE(log.Append("ana", "PC-ana", QString(2000, QLatin1Char('x'))));
}

TEST_F(PrivateMessageLogFile, ALinkInTheLogsPlaceIsRefusedAndItsTargetLeftAlone) {
    const QString target = dir.filePath("elsewhere.txt");
    WriteAll(target, "keep");
    ASSERT_TRUE(QFile::link(target, logs + "PrivateMessages.Log"));
    PrivateMessageLog log(settings, clock);
    // Following the link would add the entry to a file outside the folder.
    EXPECT_FALSE(log.Append("ana", "PC-ana", "x"));
    EXPECT_EQ(ReadAll(target), "keep");
}

} // namespace
