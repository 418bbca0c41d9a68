/*
 * Exercises the settings document from the caller's side: values are set and read by id, saved,
 * and read back from a new object as after a restart. Reads are not passive here, since asking for
 * a known key that is absent creates its element with the default, and several tests use this to
 * shape the document. The tests also cover type conversion, defaults worked out at read time, line
 * ends, element order, bad files and the callbacks run before a save. Each test gets its own
 * folder, a fixed clock and a document tied to a file that does not exist yet.
 */
#include "app/clock.h"
#include "settings/settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const QString kFileName = QStringLiteral("VELKOptions.xml");

// The clock must stay declared before the settings, because members are initialised in that order
// and the settings object is built from it.
struct SettingsDocument : ::testing::Test {
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2026, 1, 5), QTime(9, 7, 3))};
    std::unique_ptr<Settings> settings = std::make_unique<Settings>(clock);

    QString FilePath() const { return dir.filePath(kFileName); }

    // No file exists yet, so Load reports false and its result is not checked. The call still
    // matters: it sets the path that SaveSettings uses when called without one.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings->Load(FilePath());
    }

    // Writes the document and starts over from the file, as a restart would.
    void Restart() {
        ASSERT_TRUE(settings->SaveSettings());
        settings = std::make_unique<Settings>(clock);
        ASSERT_TRUE(settings->Load(FilePath()));
    }

    QByteArray FileBytes() const {
        QFile file(FilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void WriteFile(const QByteArray& bytes) const {
        QFile file(FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Counts in the document as it is in memory, written out and parsed again, so elements created
    // by a read show up without a save.
    int CountElements(const char* xpath) {
        pugi::xml_document doc;
        const QByteArray bytes = settings->ToXml();
        doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
        return static_cast<int>(doc.select_nodes(xpath).size());
    }
};

TEST_F(SettingsDocument, ValuesOfEveryKindSurviveARestart) {
    // The values are picked to break a careless writer: an empty entry inside a list, markup
    // characters, letters outside Latin-1, quotes and a slash in names, and spaces at both ends.
    settings->SetSetting(1103, false);
    settings->SetSetting(1106, -7);
    settings->SetList(1600, {"ann", "", "bob smith", "x<&>\"y"});
    settings->SetSetting(1110, QString::fromUtf8("Ctrl+Ä ăîșț 日本"));
    settings->SetSetting(1005, true, "Bob \"the\" Builder");
    settings->SetSetting(3000, "Friends", "a/b");
    settings->SetSetting(1002, "  spaced out  ", "3");
    Restart();

    EXPECT_EQ(settings->GetSetting(1103), "False");
    EXPECT_FALSE(settings->GetBool(1103));
    EXPECT_EQ(settings->GetInt(1106), -7);
    EXPECT_EQ(settings->GetList(1600), (QStringList{"ann", "", "bob smith", "x<&>\"y"}));
    EXPECT_EQ(settings->GetSetting(1110), QString::fromUtf8("Ctrl+Ä ăîșț 日本"));
    EXPECT_EQ(settings->GetSetting(1005, "Bob \"the\" Builder"), "True");
    EXPECT_EQ(settings->GetSetting(3000, "a/b"), "Friends");
    EXPECT_EQ(settings->GetSetting(1002, "3"), "  spaced out  ");

    const QByteArray file = FileBytes();
    EXPECT_TRUE(file.startsWith("<?xml")) << "no byte-order mark";
    EXPECT_TRUE(file.contains(QString::fromUtf8("日本").toUtf8()));
    EXPECT_TRUE(file.contains("<User name=\"Bob __the__ Builder\">True</User>"));
    EXPECT_EQ(CountElements("/VelkChat/Setings/IgnoreList1/User"), 1);
    EXPECT_EQ(CountElements("/VelkChat/Groups/Users/User[@name='a/b']"), 1);
    // The slash in a/b belongs to the name. Had it been taken as a step of the path, there would
    // be other elements here than the one User.
    EXPECT_EQ(CountElements("/VelkChat/Groups/Users/*"), 1);
}

TEST_F(SettingsDocument, KeyedNamesFindTheirOwnElement) {
    settings->SetSetting(1140, true, "q\"uote");
    settings->SetSetting(1140, false, "other");
    EXPECT_EQ(settings->GetSetting(1140, "q\"uote"), "True");
    // The quote is stored as "__", so both spellings address one element.
    EXPECT_EQ(settings->GetSetting(1140, "q__uote"), "True");
    EXPECT_EQ(settings->GetSetting(1140, "other"), "False");
    // This name was never set, so the read gives the default and adds an element of its own.
    EXPECT_EQ(settings->GetSetting(1140, "new"), "False");

    // Names are stored trimmed, and an empty name creates one element without an attribute: reads find what
    // was created instead of adding an element each time.
    settings->GetSetting(3001, "");
    settings->GetSetting(3001, "");
    settings->GetSetting(3001, " g ");
    settings->GetSetting(3001, "g");
    // The two reads with an empty name share one element without an attribute, and the two
    // spellings of g share another. The three users counted below are q__uote, other and new.
    EXPECT_EQ(CountElements("/VelkChat/Groups/Expand/Group"), 2);
    EXPECT_EQ(CountElements("/VelkChat/Setings/General/Avatar/BlockList/User"), 3);
}

TEST_F(SettingsDocument, TheFirstMatchInDocumentOrderIsUsed) {
    // Two Setings elements, with the value in the second. The search has to try every match of a
    // step and not stop at the first Setings, which lacks General.
    WriteFile(
        "<VelkChat><Setings><Other/></Setings><Setings><General><Magnet>False</Magnet></General></Setings>"
        "</VelkChat>");
    ASSERT_TRUE(settings->Load(FilePath()));
    EXPECT_EQ(settings->GetSetting(1103), "False");
    // Still one element, so the value was found and not created a second time.
    EXPECT_EQ(CountElements("//Magnet"), 1);
    // A key found nowhere is created below the first match of each step.
    settings->GetSetting(1104);
    // General exists in the second Setings alone, yet the new key goes into the first one, where a
    // General is created for it.
    EXPECT_EQ(CountElements("/VelkChat/Setings[1]/General/OpenChat"), 1);
}

TEST_F(SettingsDocument, EmptiedValuesReadAsTheirDefault) {
    // An empty stored value counts as not set. A caller therefore cannot store an empty list here:
    // the broadcast address comes back, both at once and after a restart.
    settings->SetList(2402, {});
    settings->SetSetting(1103, "");
    EXPECT_EQ(settings->GetSetting(2402), "255.255.255.255");
    Restart();
    EXPECT_EQ(settings->GetList(2402), QStringList{"255.255.255.255"});
    EXPECT_TRUE(settings->GetBool(1103));
}

TEST_F(SettingsDocument, TypedReadsConvertOrFallBackToTheDefault) {
    struct Case {
        int id;
        const char* text;
        int asInt;
        bool asBool;
    };
    // Text that cannot be converted falls back to the default of the same id, which is why yes is
    // true for 1103 and false for 1105. As a Boolean, a number is true unless it is zero, so -3 is
    // true. The integer of a word is 0 when the default is a word too, while abc for 2400 gives
    // its default 7550.
    const Case cases[] = {
        {1103, "true", 0, true},
        {1103, "FALSE", 0, false},
        {1103, "0", 0, false},
        {1105, "-3", -3, true},
        {1105, "yes", 0, false},
        {1103, "yes", 0, true},
        {2400, "abc", 7550, true},
        {2400, " 8000 ", 8000, true},
        {2400, "99999999999", 7550, true}, // too big for an int, still not zero
        {1340, "", 0, false},              // default "0"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.text);
        settings->SetSetting(c.id, c.text);
        EXPECT_EQ(settings->GetInt(c.id), c.asInt);
        EXPECT_EQ(settings->GetBool(c.id), c.asBool);
    }
    // A style default is written as "0", not as a word.
    EXPECT_FALSE(settings->GetBool(1352));
    // The read of 1352 just above created this element, written with the default as the table
    // spells it.
    EXPECT_TRUE(settings->ToXml().contains("<Style>0</Style>"));
}

TEST_F(SettingsDocument, DynamicDefaultsAreResolvedWhenRead) {
    // Month first, then day: the fixture's 5 January gives 01.05. The read also stores the text,
    // so after the clock moves on the same time is returned and no new one is worked out.
    EXPECT_EQ(settings->GetSetting(1008), "01.05.2026 09:07:03");
    clock.Advance(60'000);
    EXPECT_EQ(settings->GetSetting(1008), "01.05.2026 09:07:03") << "stored when created";

    EXPECT_EQ(settings->GetSetting(1011), "");
    settings->SetSetting(1011, "");
    // The stored text is empty at this point, so the read asks the provider. Without a provider
    // the default is simply empty.
    settings->SetModeMessageProvider([] { return QStringLiteral("Back soon"); });
    EXPECT_EQ(settings->GetSetting(1011), "Back soon");

    EXPECT_EQ(settings->GetSetting(3000, "ann"), "VelkChat");
    settings->SetSetting(1111, "Team");
    EXPECT_EQ(settings->GetSetting(3000, "bob"), "Team");
    // Emptying ann's group makes the next read resolve it again, now to Crew. The entry for bob
    // was stored as Team when first read and does not follow later changes of 1111.
    settings->SetSetting(3000, "", "ann");
    settings->SetSetting(1111, "Crew");
    EXPECT_EQ(settings->GetSetting(3000, "ann"), "Crew");

    // A new element is written with the resolved text.
    EXPECT_TRUE(settings->ToXml().contains("<User name=\"bob\">Team</User>"));
    EXPECT_TRUE(settings->ToXml().contains("<DateMessage>01.05.2026 09:07:03</DateMessage>"));
}

TEST_F(SettingsDocument, BoardMessageKeepsItsLinesAcrossARestart) {
    // Mixes all three line ends. LF, CR LF and a lone CR each count as one line end and read back
    // as CR LF, so the blank line after two stays a single blank line.
    settings->SetSetting(1007, "one\ntwo\r\n\r\n  three  \rfour\n");
    const QString expected = "one\r\ntwo\r\n\r\n  three  \r\nfour\r\n";
    EXPECT_EQ(settings->GetSetting(1007), expected);
    Restart();
    EXPECT_EQ(settings->GetSetting(1007), expected);
    // Inside the document a line end is a single CR, and the pairs are made when the value is
    // read. The attribute marks the spaces around three as content.
    EXPECT_TRUE(
        FileBytes().contains("<Message xml:space=\"preserve\">one\rtwo\r\r  three  \rfour\r</Message>"));
    // Other texts keep the single CR.
    settings->SetSetting(1216, "a\r\nb\nc");
    EXPECT_EQ(settings->GetSetting(1216), "a\rb\rc");
}

TEST_F(SettingsDocument, ElementsAreWrittenInTheOrderFirstRead) {
    // The reads create the elements, so their order fixes the order in the file. TCPPort is read
    // last but comes before CurentLanguage, because it joins the Connection element made by the
    // first read. In the same way General lands inside Setings, ahead of WindowsSettings.
    for (int id : {2402, 1000, 100, 1103, 2401})
        settings->GetSetting(id);
    ASSERT_TRUE(settings->SaveSettings());
    const QByteArray file = FileBytes();
    std::vector<qsizetype> at;
    for (const char* tag : {"<Connection>", "<BroadcastList>", "<TCPPort>", "<CurentLanguage>", "<General>",
                            "<Magnet>", "<WindowsSettings>", "<Top>"})
        at.push_back(file.indexOf(tag));
    // indexOf gives -1 for a missing tag, and in a sorted list that would have to stand first. A
    // first position of at least 0 and a sorted list together prove that every tag is there.
    EXPECT_GE(at.front(), 0);
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << file.constData();
}

TEST_F(SettingsDocument, AnUnreadableFileReadsAsDefaultsAndIsReplacedOnSave) {
    // The last entry contains a NUL, so its length of 5 is given explicitly.
    const QByteArray badFiles[] = {"<VelkChat><Setings><General>", "not xml at all", "",
                                   "<?xml version=\"1.0\"?>", QByteArray("\xff\xfe\x00<\x01", 5)};
    for (const QByteArray& bad : badFiles) {
        SCOPED_TRACE(bad.toStdString());
        WriteFile(bad);
        // A new object for each file keeps values from the round before from hiding a failed load.
        settings = std::make_unique<Settings>(clock);
        EXPECT_FALSE(settings->Load(FilePath()));
        EXPECT_EQ(settings->GetInt(2400), 7550);
        EXPECT_EQ(settings->GetSetting(1111), "VelkChat");
        ASSERT_TRUE(settings->SaveSettings());
        Settings reloaded(clock);
        EXPECT_TRUE(reloaded.Load(FilePath()));
        EXPECT_TRUE(FileBytes().contains("<VelkChat>"));
        EXPECT_EQ(reloaded.GetSetting(1111), "VelkChat");
    }

    // A missing file is written on the first save.
    const QString missing = dir.filePath("sub/none.xml");
    Settings fresh(clock);
    EXPECT_FALSE(fresh.Load(missing));
    EXPECT_EQ(fresh.GetInt(2401), 7551);
    // The save reports the failure and does not create the folder. Below, the parent is a regular
    // file, so that path cannot be written either.
    EXPECT_FALSE(fresh.SaveSettings()) << "the folder does not exist";
    EXPECT_FALSE(fresh.SaveSettings(FilePath() + "/below-a-file.xml"));
}

TEST_F(SettingsDocument, AHandWrittenFileIsReadAsWritten) {
    // CR LF line ends, a raw BEL, a whitespace-only value, a byte-order mark and an XML declaration.
    WriteFile("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VelkChat>\r\n  <Setings>\r\n"
              "    <Filters>\r\n      <WordList>bad\x07worse&#7;worst</WordList>\r\n    </Filters>\r\n"
              "    <Interface><QuoteTitle> </QuoteTitle></Interface>\r\n"
              "    <Message xml:space=\"preserve\">a\r\nb</Message>\r\n  </Setings>\r\n</VelkChat>\r\n");
    ASSERT_TRUE(settings->Load(FilePath()));
    // The BEL character separates list entries, and the raw byte and the character reference must
    // split the text alike.
    EXPECT_EQ(settings->GetList(1602), (QStringList{"bad", "worse", "worst"}));
    // A value made of one space is content, although the whitespace between elements in the same
    // file is not.
    EXPECT_EQ(settings->GetSetting(1216), " ");
    EXPECT_EQ(settings->GetSetting(1007), "a\r\nb");

    // Formatting whitespace is not taken for content: saving is stable from the first write on.
    ASSERT_TRUE(settings->SaveSettings());
    const QByteArray first = FileBytes();
    // Restart saves again before it loads, so the comparison is between the first and the second
    // write.
    Restart();
    EXPECT_EQ(FileBytes(), first);
    EXPECT_FALSE(first.startsWith("\xEF\xBB\xBF"));
}

TEST_F(SettingsDocument, TextDirectlyBelowTheRootIsTidiedAwayOnSave) {
    struct Case {
        const char* file;
        const char* written;
    };
    // Whitespace below the root is dropped and leaves an empty element, unless xml:space asks for
    // it to be kept.
    const Case cases[] = {
        {"<VelkChat>  \n </VelkChat>", "<VelkChat />"},
        {"<VelkChat xml:space=\"preserve\">  </VelkChat>", "<VelkChat xml:space=\"preserve\">  </VelkChat>"},
    };
    for (const Case& c : cases) {
        // LoadXml replaces the content but not the path, so the save still goes to the file set in
        // SetUp.
        ASSERT_TRUE(settings->LoadXml(c.file));
        ASSERT_TRUE(settings->SaveSettings());
        EXPECT_TRUE(FileBytes().contains(c.written)) << FileBytes().constData();
    }
}

TEST_F(SettingsDocument, GatherersRunInOrderAndAFailureStillWrites) {
    std::vector<int> ran;
    // Every step gets a callback that notes its number and writes a value of its own, for example
    // 33 into 103 for step 3. The number is captured by value because the loop variable is gone by
    // the time the save runs the callbacks.
    for (int step = 0; step < static_cast<int>(Settings::GatherStep::Count); ++step)
        settings->SetGatherer(static_cast<Settings::GatherStep>(step), [&ran, step](Settings& s) {
            ran.push_back(step);
            s.SetSetting(100 + step, step * 11);
        });
    ASSERT_TRUE(settings->SaveSettings());
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    ran.clear();
    // Takes the place of the earlier callback for step 3, stores a value and then fails. The save
    // must still succeed, although steps 4 to 7 no longer run.
    settings->SetGatherer(Settings::GatherStep::Channels, [&ran](Settings& s) {
        ran.push_back(3);
        s.SetSetting(103, 999);
        throw std::runtime_error("channel list gone");
    });
    settings->SetSetting(101, 1);
    ASSERT_TRUE(settings->SaveSettings());
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
    Settings reloaded(clock);
    ASSERT_TRUE(reloaded.Load(FilePath()));
    // Step 1 ran before the file was written, so its 11 replaced the 1 set by hand.
    EXPECT_EQ(reloaded.GetInt(101), 11);
    // What a callback stored before it threw is kept and written.
    EXPECT_EQ(reloaded.GetInt(103), 999);
}

TEST_F(SettingsDocument, UnknownIdsReadEmptyAndCreateNothing) {
    // Taken before the loop to show that an unknown id leaves no trace, neither when read, which
    // would create an element for a known id, nor when set.
    const QByteArray before = settings->ToXml();
    for (int id : {114, 1999, -5, 3002, 70000}) {
        EXPECT_EQ(settings->GetSetting(id), "");
        settings->SetSetting(id, "x");
        EXPECT_EQ(settings->GetInt(id), 0);
    }
    EXPECT_EQ(settings->ToXml(), before);
}

// Values taken apart by pugixml recursively would overflow the stack on a nested file; such a file is now
// refused whole, and still nothing crashes.
TEST_F(SettingsDocument, DeeplyNestedValuesDoNotCrash) {
    constexpr int kDepth = 200'000;
    QByteArray xml = "<VelkChat><Setings><General><NickOptions>";
    xml += QByteArray("<a>").repeated(kDepth) + "3" + QByteArray("</a>").repeated(kDepth);
    xml += "</NickOptions></General></Setings></VelkChat>";
    EXPECT_FALSE(settings->LoadXml(xml));
    // After the refusal the default is read, and the write that follows shows that the object can
    // still be used.
    EXPECT_EQ(settings->GetInt(1100), 1);
    settings->SetSetting(1100, 2);
    EXPECT_EQ(settings->GetInt(1100), 2);
}

} // namespace
