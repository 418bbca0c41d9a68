/*
 * Checks the way from a network browser to the tree, menu and tool targets shown to the user. A
 * source held in memory feeds the enumeration pass, which returns a flat list: the first character
 * of a line is its level, 1 for a workgroup, 2 for a computer and 3 for a disk share, and a line
 * belongs to the nearest fitting line before it. The same line format is then read from the output
 * of a helper process and published as a tree with images and a count of computers. The helper
 * tests run shell scripts that write to descriptor 3, so they need a POSIX system.
 */
#include "services/netbrowseprocess.h"
#include "services/netenumeration.h"
#include "services/netpublication.h"
#include "services/nettools.h"

#include "support/waitfor.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A browser whose containers are listed from a map: remote name (empty for the root) -> entries, or a
// result other than Done.
struct FakeSource : NetSource {
    // A key that is absent gives an empty listing with Done, so LAB-1 in the office below counts
    // as listed but without shares.
    QMap<QString, std::vector<NetResource>> entries;
    // Looked up before the entries: a result set here hides the container's entries and leaves the
    // caller's vector as it was.
    QMap<QString, Result> results;
    // Keys in the order of the requests, failed ones included, so a test can prove that something
    // was not listed.
    QStringList asked;

    Result List(const NetResource* container, std::vector<NetResource>& out) override {
        const QString key = container ? container->remoteName : QString();
        asked << key;
        if (results.contains(key))
            return results.value(key);
        out = entries.value(key);
        return Result::Done;
    }
};

// The final flag marks a container, and it decides whether the pass goes on to ask for the
// contents.
NetResource Workgroup(const QString& name) {
    return {NetResource::Domain, NetResource::Any, name, true};
}
NetResource Server(const QString& name) {
    // The literal stands for two backslashes, so HOST-A becomes \\HOST-A, which is also the key
    // under which its shares are looked up.
    return {NetResource::Server, NetResource::Any, "\\\\" + name, true};
}
NetResource Disk(const QString& computer, const QString& share) {
    return {NetResource::Share, NetResource::Disk, "\\\\" + computer + "\\" + share, false};
}
NetResource Printer(const QString& computer, const QString& share) {
    return {NetResource::Share, NetResource::Printer, "\\\\" + computer + "\\" + share, false};
}

// Two workgroups; HOST-A has two disk shares and a printer, HOST-B a share.
FakeSource Office() {
    FakeSource source;
    source.entries[""] = {Workgroup("WG"), Workgroup("LAB")};
    source.entries["WG"] = {Server("HOST-A"), Server("HOST-B")};
    source.entries["\\\\HOST-A"] = {Disk("HOST-A", "docs"), Printer("HOST-A", "laser"),
                                    Disk("HOST-A", "music")};
    source.entries["\\\\HOST-B"] = {Disk("HOST-B", "pub")};
    source.entries["LAB"] = {Server("LAB-1")};
    return source;
}

TEST(NetEnumeration, ListsWorkgroupsComputersAndDiskSharesInTheBrowsersOrder) {
    FakeSource source = Office();
    NetEnumeration pass(source);
    // The walk goes depth first: the shares of HOST-A come before HOST-B, and LAB comes after
    // everything in WG. The printer listed between docs and music leaves no line.
    EXPECT_EQ(pass.Run(), QStringList({"1WG", "2\\\\HOST-A", "3\\\\HOST-A\\docs", "3\\\\HOST-A\\music",
                                       "2\\\\HOST-B", "3\\\\HOST-B\\pub", "1LAB", "2\\\\LAB-1"}));
    EXPECT_TRUE(pass.Complete());
    // Shares are no containers: nobody asks for their contents.
    EXPECT_FALSE(source.asked.contains("\\\\HOST-A\\docs"));
}

TEST(NetEnumeration, FailuresAndOddEntries) {
    struct Case {
        const char* name;
        std::function<void(FakeSource&)> change;
        QStringList expected;
        bool complete;
    };
    // OpenFailed concerns one container: it stays empty, the pass goes on and still counts as
    // complete, even when it is the root. Failed ends the whole pass, so LAB is missing and
    // Complete is false. HOST-B is still in that list because a computer gets its line before its
    // contents are asked for.
    const Case cases[] = {
        {"a computer that cannot be listed is kept, without shares",
         [](FakeSource& s) { s.results["\\\\HOST-A"] = NetSource::Result::OpenFailed; },
         {"1WG", "2\\\\HOST-A", "2\\\\HOST-B", "3\\\\HOST-B\\pub", "1LAB", "2\\\\LAB-1"},
         true},
        {"an error ends the pass with what came before",
         [](FakeSource& s) { s.results["\\\\HOST-B"] = NetSource::Result::Failed; },
         {"1WG", "2\\\\HOST-A", "3\\\\HOST-A\\docs", "3\\\\HOST-A\\music", "2\\\\HOST-B"},
         false},
        {"no network at all", [](FakeSource& s) { s.results[""] = NetSource::Result::OpenFailed; }, {}, true},
        {"other display types stay out, their containers are followed",
         [](FakeSource& s) {
             // A provider has no level of its own and gives no line, but its container flag leads
             // the pass to WG one step further down.
             s.entries[""] = {{NetResource::Generic, NetResource::Any, "Provider", true}};
             s.entries["Provider"] = {Workgroup("WG")};
             // The entry with display type 7 is no container, so it gives neither a line nor
             // another request. HOST-B keeps its share from the office, since only the listings
             // named here are replaced.
             s.entries["WG"] = {Server("HOST-B"), {7, NetResource::Any, "\\\\odd", false}};
         },
         {"1WG", "2\\\\HOST-B", "3\\\\HOST-B\\pub"},
         true},
        {"names with control characters, empty or too long are skipped",
         [](FakeSource& s) {
             // The two backslashes that Server adds bring the second name to kMaxNameLength + 2
             // characters. A bad entry costs only itself: HOST-B, behind three of them, is still
             // found.
             s.entries["WG"] = {Server("BAD\nNAME"),
                                Server(QString(NetEnumeration::kMaxNameLength, 'x')),
                                {NetResource::Server, NetResource::Any, QString(), true},
                                Server("HOST-B")};
         },
         {"1WG", "2\\\\HOST-B", "3\\\\HOST-B\\pub", "1LAB", "2\\\\LAB-1"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an office of its own, because the change edits the source in place.
        FakeSource source = Office();
        c.change(source);
        NetEnumeration pass(source);
        EXPECT_EQ(pass.Run(), c.expected);
        EXPECT_EQ(pass.Complete(), c.complete);
    }
}

TEST(NetEnumeration, BoundsWhatABrowserSends) {
    FakeSource source;
    source.entries[""] = {Workgroup("WG")};
    for (int i = 0; i < NetEnumeration::kMaxPerContainer + 10; ++i)
        source.entries["WG"].push_back(Server(QString("H%1").arg(i)));
    // Ten computers with a full container of shares each make the limit on the whole list take
    // effect, not just the one per container. A list cut at kMaxEntries is reported as incomplete.
    for (int i = 0; i < 10; ++i)
        source.entries[QString("\\\\H%1").arg(i)] =
            std::vector<NetResource>(NetEnumeration::kMaxPerContainer, Disk("H", "s"));
    NetEnumeration pass(source);
    const QStringList list = pass.Run();
    EXPECT_EQ(list.size(), NetEnumeration::kMaxEntries);
    EXPECT_FALSE(pass.Complete());

    // A browser that makes every entry a container of itself is followed only so deep.
    FakeSource deep;
    // Listing loop gives loop again, so the data never ends by itself. Each listing adds one line,
    // which makes the size of the list the number of containers that were opened.
    deep.entries[""] = {Workgroup("loop")};
    deep.entries["loop"] = {Workgroup("loop")};
    NetEnumeration endless(deep);
    EXPECT_EQ(endless.Run().size(), NetEnumeration::kMaxDepth + 1);
}

TEST(NetEnumeration, StopAndDisableEndThePass) {
    FakeSource source = Office();
    int listings = 0;
    // The callback says yes from its fourth call on. The root, WG and HOST-A are listed before
    // that; HOST-B already has its line, but its shares are no longer asked for.
    NetEnumeration stopped(source, {[&] { return ++listings > 3; }, nullptr});
    EXPECT_EQ(stopped.Run(),
              QStringList({"1WG", "2\\\\HOST-A", "3\\\\HOST-A\\docs", "3\\\\HOST-A\\music", "2\\\\HOST-B"}));
    EXPECT_FALSE(stopped.Complete());

    // Switched off in the middle of a pass: the list is emptied.
    int disabledAfter = 0;
    NetEnumeration disabled(source, {nullptr, [&] { return ++disabledAfter > 3; }});
    EXPECT_TRUE(disabled.Run().isEmpty());
}

TEST(NetPublication, BuildsTheTreeAndCountsComputers) {
    struct Case {
        const char* name;
        QStringList list;
        QString tree; // level:display:image per node, in order
        int computers;
    };
    // Images: 31 is a workgroup, 32 a computer with a chat user, 33 a computer without one and 16
    // a share. Parents go by order, not by name: LAB starts with no current computer, so a share
    // of HOST-A after it has no parent and is dropped. A share shows what follows its computer's
    // name, a\b for \\H\a\b under \\H, and \\H alone shows as H.
    const Case cases[] = {
        {"a pass",
         {"1WG", "2\\\\HOST-A", "3\\\\HOST-A\\docs", "2\\\\HOST-B", "1LAB", "2\\\\pc"},
         "1:WG:31 2:HOST-A:32 3:docs:16 2:HOST-B:33 1:LAB:31 2:pc:32",
         3},
        {"a share before any computer is skipped",
         {"1WG", "3\\\\HOST-A\\docs", "2\\\\HOST-B"},
         "1:WG:31 2:HOST-B:33",
         1},
        {"a computer before any workgroup is skipped and not counted", {"2\\\\HOST-A", "1WG"}, "1:WG:31", 0},
        {"a share after a workgroup without computers is skipped",
         {"1WG", "2\\\\HOST-A", "1LAB", "3\\\\HOST-A\\docs"},
         "1:WG:31 2:HOST-A:32 1:LAB:31",
         1},
        {"unknown and empty entries are skipped",
         {"1WG", "", "4\\\\x", "x", "2\\\\HOST-B"},
         "1:WG:31 2:HOST-B:33",
         1},
        {"a share name is what follows the computer",
         {"1WG", "2\\\\H", "3\\\\H\\a\\b", "3\\\\H"},
         "1:WG:31 2:H:33 3:a\\b:16 3:H:16",
         1},
    };
    // Chat users run on host-a (the browser shows names in capitals) and on pc.
    const auto hasChatUser = [](const QString& computer) {
        return NetPublication::SameComputer(computer, "host-a") ||
               NetPublication::SameComputer(computer, "pc");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NetPublication published = NetPublication::Publish(c.list, hasChatUser);
        QStringList nodes;
        // Declared as std::function because the lambda calls itself by name. A node is written
        // before its children, so the joined text shows both levels and order.
        std::function<void(const NetTreeNode&)> walk = [&](const NetTreeNode& node) {
            nodes << QString("%1:%2:%3")
                         .arg(node.data.level)
                         .arg(node.data.displayName)
                         .arg(node.data.imageIndex);
            for (const NetTreeNode& child : node.children)
                walk(child);
        };
        for (const NetTreeNode& root : published.roots)
            walk(root);
        EXPECT_EQ(nodes.join(' '), c.tree);
        EXPECT_EQ(published.computers, c.computers);
    }
}

TEST(NetPublication, ComputerNamesMatchTheWayTheNetworkCompares) {
    struct Case {
        const char* listed;
        const char* user;
        bool same;
    };
    // Letter case is ignored, and so is a domain after the first dot on either side. A shortened
    // name matches only at the full 15 characters, so the one with 14 is another computer. An
    // empty name matches nothing, not even another empty one.
    const Case cases[] = {
        {"HOST-A", "host-a", true},
        {"nas.local", "nas", true},
        {"NAS", "nas.example.org", true},
        {"VERYLONGCOMPUTE", "verylongcomputername", true}, // cut to 15 characters by the browser
        {"VERYLONGCOMPUT", "verylongcomputername", false},
        {"HOST-A", "host-b", false},
        {"HOST", "", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NetPublication::SameComputer(c.listed, c.user), c.same) << c.listed << " / " << c.user;
        // The test a publication uses says the same, among other users' computers.
        EXPECT_EQ(NetPublication::AnyOf({"other", c.user, "x.y"})(c.listed), c.same)
            << c.listed << " / " << c.user;
    }
}

TEST(NetBrowseProcess, TakesOnlyWellFormedLinesOfTheHelper) {
    // With the level digit in front this makes a line of kMaxLine + 1 bytes, which is dropped
    // whole instead of being cut.
    const QByteArray longName(NetBrowseProcess::kMaxLine, 'x');
    // Bad lines are dropped one by one and the good ones around them stay. The last line has no
    // newline, so its name may be incomplete and it does not count. When editing the names, mind
    // that a hex escape swallows all hex digits after it: \xa9j works only because j is not one.
    const QByteArray output = "1WG\n"
                              "2\\\\HOST\n"
                              "3\\\\HOST\\d\xc3\xa9j\xc3\xa0\n" // UTF-8 names
                              "4\\\\HOST\\x\n"
                              "1\n"
                              "\n"
                              "2\\\\BAD\tNAME\n"
                              "3\\\\HOST\\\xff\xfe\n" // no UTF-8
                              "2" +
                              longName +
                              "\n"
                              "libsmbclient: some message\n"
                              "3\\\\HOST\\cut";
    EXPECT_EQ(NetBrowseProcess::ParseOutput(output),
              QStringList({"1WG", "2\\\\HOST", QString::fromUtf8("3\\\\HOST\\d\xc3\xa9j\xc3\xa0")}));

    // These lines are all well formed, so only the limit on the number of entries can shorten the
    // result, here by five.
    QByteArray flood;
    for (int i = 0; i < NetEnumeration::kMaxEntries + 5; ++i)
        flood += "2\\\\H" + QByteArray::number(i) + '\n';
    EXPECT_EQ(NetBrowseProcess::ParseOutput(flood).size(), NetEnumeration::kMaxEntries);
}

// A helper made of a shell script in the folder.
QString FakeHelper(const QTemporaryDir& dir, const QByteArray& body) {
    const QString path = dir.filePath("velknetbrowse");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body);
    // Closing writes out the buffered script and gives up the writable handle; Linux can refuse to
    // run a file that is still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The backslashes pass through two layers: eight in the C++ literal are four in the script, and
// printf turns these into the two of \\HOST. The script also stores its arguments in a file beside
// itself, which is how the command line is checked.
TEST(NetBrowseProcess, ReadsTheListTheHelperWritesToItsDescriptor) {
    QTemporaryDir dir;
    // Standard output and error go nowhere: only descriptor 3 carries the list.
    const QString helper = FakeHelper(dir, "echo 1STDOUT\necho 1STDERR >&2\n"
                                           "printf '1WG\\n2\\\\\\\\HOST\\n' >&3\n"
                                           "echo \"$*\" > \"$(dirname \"$0\")/args\"\n");
    std::atomic<bool> stop{false};
    EXPECT_EQ(NetBrowseProcess(helper).Run(stop), QStringList({"1WG", "2\\\\HOST"}));
    QFile args(dir.filePath("args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll().trimmed(), "--seconds 60 --fd 3");
}

TEST(NetBrowseProcess, StoppingKillsTheHelperAtOnce) {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    // The move within one folder is a rename, so the pid file appears only with its contents
    // complete and its existence is enough to wait for. With exec the sleep takes over the shell's
    // pid; as a child it would survive the killing of that pid.
    const QString helper =
        FakeHelper(dir, "printf '1WG\\n' >&3\necho $$ > \"" + pidFile.toUtf8() + ".new\"\nmv \"" +
                            pidFile.toUtf8() + ".new\" \"" + pidFile.toUtf8() + "\"\nexec sleep 100\n");
    std::atomic<bool> stop{false};
    // Starts with an entry, so that the empty list at the end must have come from Run.
    QStringList list{"untouched"};
    std::thread pass([&] { list = NetBrowseProcess(helper).Run(stop); });
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(pidFile); }, 10000));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(file.readAll().trimmed().toInt());
    // Text that is no number gives 0, and kill with pid 0 would address the test's own process
    // group.
    ASSERT_GT(pid, 0);
    stop = true;
    // The join also orders the thread's write to the list before the check below reads it.
    pass.join();
    // A stopped pass publishes nothing, and the helper is gone (killed and reaped).
    EXPECT_TRUE(list.isEmpty());
    // Signal 0 sends nothing and only tests whether the pid exists. A killed child that nobody
    // waited for would still be there as a zombie, and the call would return 0.
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST(NetBrowseProcess, AMissingHelperGivesAnEmptyPass) {
    std::atomic<bool> stop{false};
    // The caller gets the same empty list whether the program is missing or no path was given.
    EXPECT_TRUE(NetBrowseProcess("/nonexistent/velknetbrowse").Run(stop).isEmpty());
    EXPECT_TRUE(NetBrowseProcess(QString()).Run(stop).isEmpty());
}

TEST(NetTools, ToolsForAComputer) {
    EXPECT_EQ(NetTools::Captions("HOST-A"), QStringList({"\\\\HOST-A", "ftp://HOST-A/", "http://HOST-A/",
                                                         "ping HOST-A", "ping HOST-A -t"}));
    struct Case {
        int index;
        const char* computer;
        NetTools::Action::Kind kind;
        const char* target;
        int count;
    };
    using A = NetTools::Action;
    // The index is a position in Captions: 0 to 2 open an address, 3 pings kPingCount times, and
    // 4, the entry with -t, has a count of 0. Addresses get the host in small letters, while ping
    // keeps the name as it came. An index outside 0 to 4 gives None.
    const Case cases[] = {
        {0, "HOST-A", A::Open, "smb://host-a/", 0},
        {1, "HOST-A", A::Open, "ftp://host-a/", 0},
        {2, "10.0.0.7", A::Open, "http://10.0.0.7/", 0},
        {3, "HOST-A", A::Ping, "HOST-A", NetTools::kPingCount},
        {4, "nas.local", A::Ping, "nas.local", 0},
        {3, "fe80::1", A::Ping, "fe80::1", NetTools::kPingCount},
        // Names from the network never become options or shell words.
        {3, "-f", A::None, "", 0},
        {4, "a b", A::None, "", 0},
        {3, "host;reboot", A::None, "", 0},
        {0, "", A::None, "", 0},
        {5, "HOST-A", A::None, "", 0},
        {-1, "HOST-A", A::None, "", 0},
    };
    for (const Case& c : cases) {
        const A action = NetTools::ToolAction(c.index, c.computer);
        EXPECT_EQ(action.kind, c.kind) << c.index << " " << c.computer;
        EXPECT_EQ(action.target.toStdString(), c.target) << c.index << " " << c.computer;
        EXPECT_EQ(action.pingCount, c.count) << c.index << " " << c.computer;
    }
}

TEST(NetTools, SharesOpenAsSmbAddresses) {
    struct Case {
        const char* fullName;
        const char* url;
    };
    // The host is put in small letters, but the share keeps its case. Characters with a meaning in
    // a URL are escaped, or # and ? would end the path early. An empty result means refusal: no
    // leading backslashes, no host, a host starting with a dash, or an empty part before the
    // share.
    const Case cases[] = {
        {"\\\\HOST\\docs", "smb://host/docs"},
        {"\\\\HOST", "smb://host/"},
        {"\\\\HOST\\My Music", "smb://host/My%20Music"},
        {"\\\\HOST\\a#b?c", "smb://host/a%23b%3Fc"},
        {"\\\\HOST\\100%", "smb://host/100%25"},
        {"WORKGROUP", ""},
        {"\\\\-x\\docs", ""},
        {"\\\\HOST\\\\docs", ""},
        {"\\\\", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetTools::SmbUrl(c.fullName).toStdString(), c.url) << c.fullName;
}

TEST(NetTools, TheMenuAdaptsToTheFocusedNode) {
    struct Case {
        int level; // 0: nothing focused
        bool explore, mapDrive, messenger, tools;
        const char* title;
    };
    // Only a share can be mapped as a drive and only a computer has tools; the messenger is
    // offered for workgroups and computers.
    const Case cases[] = {
        {0, false, false, false, false, "Retea"},
        {TBasicNetTreeData::Workgroup, false, false, true, false, "node"},
        {TBasicNetTreeData::Computer, true, false, true, true, "node"},
        {TBasicNetTreeData::Share, true, true, false, false, "node"},
    };
    for (const Case& c : cases) {
        TBasicNetTreeData node{"full", c.level, "node", 0};
        // For level 0 a null pointer goes in instead of the node, and the title falls back to the
        // second argument.
        const NetTools::MenuState state = NetTools::Menu(c.level ? &node : nullptr, "Retea");
        EXPECT_EQ(state.explore, c.explore) << c.level;
        EXPECT_EQ(state.mapDrive, c.mapDrive) << c.level;
        EXPECT_EQ(state.messenger, c.messenger) << c.level;
        EXPECT_EQ(state.tools, c.tools) << c.level;
        EXPECT_EQ(state.title.toStdString(), c.title) << c.level;
    }
}

} // namespace
