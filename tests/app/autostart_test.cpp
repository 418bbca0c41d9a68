/*
 * Checks how Autostart keeps its desktop entry in a folder: EnableIn writes it, IsEnabledIn looks
 * for it, DisableIn takes it away, and EntryText gives the text for a program path. Each test
 * passes in a folder of its own under a temporary one, so the entry of the real session is not
 * touched.
 */
#include "app/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(Autostart, TheEntryComesAndGoesAndQuotesTheProgramPath) {
    QTemporaryDir config;
    const QString folder = config.path() + "/autostart";
    EXPECT_FALSE(Autostart::IsEnabledIn(folder));
    // The autostart folder does not exist yet, so EnableIn has to create it too.
    ASSERT_TRUE(Autostart::EnableIn(folder, "/opt/Velk Chat/velkchat"));
    EXPECT_TRUE(Autostart::IsEnabledIn(folder));
    QFile entry(folder + "/VelkChat.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.contains("Exec=\"/opt/Velk Chat/velkchat\"\n")) << text.constData();
    EXPECT_TRUE(text.contains("Path=/opt/Velk Chat\n"));
    EXPECT_TRUE(Autostart::DisableIn(folder));
    EXPECT_FALSE(Autostart::IsEnabledIn(folder));
    EXPECT_TRUE(Autostart::DisableIn(folder)); // already gone

    // A folder name cannot add lines or expand anything when the session starts it.
    const QByteArray odd = Autostart::EntryText("/home/a$b/x\"y`z%u\nX-Evil=1/velkchat");
    // The dollar sign, quote and backquote each get two backslashes in front, the percent sign is
    // doubled (z%u becomes z%%u) and the line break becomes a blank.
    EXPECT_TRUE(odd.contains("Exec=\"/home/a\\\\$b/x\\\\\"y\\\\`z%%u X-Evil=1/velkchat\"\n"))
        << odd.constData();
    EXPECT_FALSE(odd.contains("\nX-Evil"));
}

TEST(Autostart, TheEntryReplacesALinkInItsPlaceAndLeavesItsTargetAlone) {
    QTemporaryDir config, elsewhere;
    const QString folder = config.path() + "/autostart";
    QDir().mkpath(folder);
    const QString target = elsewhere.filePath("profile");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine\n");
    }
    // An entry written through this link would overwrite the text in profile.
    ASSERT_TRUE(QFile::link(target, folder + "/VelkChat.desktop"));
    ASSERT_TRUE(Autostart::EnableIn(folder, "/opt/velkchat/velkchat"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mine\n"));
    EXPECT_FALSE(QFileInfo(folder + "/VelkChat.desktop").isSymLink());
    EXPECT_TRUE(Autostart::IsEnabledIn(folder));
}

} // namespace
