/*
 * Tests Settings, which keeps sections of key=value text in the form QSettings reads and writes.
 * It runs over either SettingsFileStorage or MemorySettingsStorage, and the memory store's text_,
 * failWrites_, failReads_ and writes_ fields let tests see the exact text and force failures. The
 * cases cover round trips, the exact encoding of values and section headers, reading QSettings
 * output, damaged text falling back to defaults, integer parsing, keeping unknown lines, several
 * writers on one file, removal, failed reads and writes, size and name limits, and the
 * fixed-buffer getter.
 */
#include <platform/Settings.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "TempFolder.h"

using namespace platform;

namespace {

// Settings over a file path; each call reads the file afresh.
std::unique_ptr<Settings> OnFile(const std::string& path) {
    return std::make_unique<Settings>(std::make_unique<SettingsFileStorage>(path));
}

// Settings over text held in memory, for cases that need no disk.
std::unique_ptr<Settings> OnText(const std::string& text) {
    return std::make_unique<Settings>(std::make_unique<MemorySettingsStorage>(text));
}

}  // namespace

// Every value is written under every section, then read back by a second Settings on the same
// path. Only what reached the file can pass.
TEST(Settings, ValuesAndSectionsSurviveASaveAndALoad) {
    // Covers blanks at either end, separators, quotes, backslashes, control bytes, an embedded
    // NUL, a leading @, UTF-8, the empty string and the longest value allowed.
    const std::string values[] = {
        "plain", "two words", " leading space", "trailing space ", "a=b", "semi;colon",
        "Volume,0,7", "say \"hi\"", "c:\\dir\\", "tab\tand\nnewline\r", std::string("\x01") + "2f",
        std::string("nul\0inside", 10), "@at start", "@@twice", "\xc3\xbcnic\xc3\xb6" "de", "",
        std::string(MaxSettingsValueBytes, 'x'),
    };
    // "General" and "general" are both present, so section names must stay case-sensitive and not
    // collide.
    const std::string sections[] = {"Settings", "Silent 1", "General", "general", "Tip", "DockState",
                                    "a/b", "\xc3\x9c" "ber"};
    TempFolder folder;
    const std::string path = folder / "Vantrel/Quom.ini";
    {
        auto settings = OnFile(path);
        for (const auto& section : sections)
            for (std::size_t i = 0; i < std::size(values); ++i)
                ASSERT_TRUE(settings->WriteString(section, "Key" + std::to_string(i), values[i]))
                    << settings->LastError();
        ASSERT_TRUE(settings->WriteInt("Settings", "Min", INT_MIN));
        ASSERT_TRUE(settings->WriteInt("Settings", "Max", INT_MAX));
        // A key holding =, ; and brackets must be escaped so it is not read back as a separator, a
        // comment or a header.
        ASSERT_TRUE(settings->WriteString("Settings", "odd key=;[x]", "v"));
    }
    auto reread = OnFile(path);
    for (const auto& section : sections)
        for (std::size_t i = 0; i < std::size(values); ++i)
            EXPECT_EQ(reread->GetString(section, "Key" + std::to_string(i), "missing"), values[i])
                << "[" << section << "] Key" << i;
    EXPECT_EQ(reread->GetInt("Settings", "Min", 0), INT_MIN);
    EXPECT_EQ(reread->GetInt("Settings", "Max", 0), INT_MAX);
    EXPECT_EQ(reread->GetString("Settings", "odd key=;[x]"), "v");
}

// The file must read the same through QSettings: these are the lines it
// writes for the same values.
TEST(Settings, WritesValuesTheWayQSettingsDoes) {
    // A leading blank, ';', ',' or '=' makes the value quoted. Quotes, backslashes and newlines
    // get backslash escapes, and a leading @ is doubled, since @ begins a typed value. Byte 0x01
    // becomes \x1, and the following '2' is then written as \x32, because "\x12" would read back
    // as one byte.
    struct Case {
        std::string value;
        std::string line;
    } cases[] = {
        {"plain", "K=plain"},
        {"two words", "K=two words"},
        {" lead", "K=\" lead\""},
        {"x;y", "K=\"x;y\""},
        {"Volume,0,7", "K=\"Volume,0,7\""},
        {"a=b", "K=\"a=b\""},
        {"say \"hi\"", "K=say \\\"hi\\\""},
        {"c:\\dir", "K=c:\\\\dir"},
        {"line\nnext", "K=line\\nnext"},
        {std::string("\x01") + "2", "K=\\x1\\x32"},
        {"@home", "K=@@home"},
        {"", "K="},
        {"\xc3\xa9t\xc3\xa9", "K=\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& c : cases) {
        auto storage = std::make_unique<MemorySettingsStorage>();
        auto* text = &storage->text_;
        Settings settings(std::move(storage));
        ASSERT_TRUE(settings.WriteString("Settings", "K", c.value));
        EXPECT_EQ(*text, "[Settings]\n" + c.line + "\n") << c.value;
    }
    // A space becomes %20 and '/' becomes '\'. "General" is written as %General because [General]
    // holds keys with no section. Non-ASCII becomes %XX up to 0xFF, or %UXXXX above that.
    struct Named {
        std::string section;
        std::string header;
    } headers[] = {{"Silent 1", "[Silent%201]"}, {"General", "[%General]"}, {"a/b", "[a\\b]"},
                   {"\xc3\xa9", "[%E9]"}, {"\xe2\x82\xac", "[%U20AC]"}};
    for (const auto& h : headers) {
        auto storage = std::make_unique<MemorySettingsStorage>();
        auto* text = &storage->text_;
        Settings settings(std::move(storage));
        ASSERT_TRUE(settings.WriteInt(h.section, "Rate", 44100));
        EXPECT_EQ(*text, h.header + "\nRate=44100\n");
    }
}

TEST(Settings, ReadsWhatQSettingsWrites) {
    auto settings = OnText(
        "[General]\nTop=1\n\n"
        "[Settings]\nAudioDriver=Silent 1\nMidiController0=\"Volume,0,7\"\nWaveDir0=/home/u/my waves\n"
        "OpenMidiOutDevs=0110\nnumWaveDirs=1\nTitle=\"  spaced  \"\nPath=c:\\\\x\\tz\n"
        "Uni=\\x20ac\n\n"
        "[Silent%201]\nRate=44100 ; a comment\n\n[%General]\nReal=yes\n");
    EXPECT_EQ(settings->GetString("", "Top"), "1");
    EXPECT_EQ(settings->GetString("Settings", "AudioDriver"), "Silent 1");
    EXPECT_EQ(settings->GetString("Settings", "MidiController0"), "Volume,0,7");
    EXPECT_EQ(settings->GetString("Settings", "WaveDir0"), "/home/u/my waves");
    EXPECT_EQ(settings->GetString("Settings", "OpenMidiOutDevs"), "0110");
    EXPECT_EQ(settings->GetInt("Settings", "numWaveDirs", 0), 1);
    EXPECT_EQ(settings->GetString("Settings", "Title"), "  spaced  ");
    EXPECT_EQ(settings->GetString("Settings", "Path"), "c:\\x\tz");
    EXPECT_EQ(settings->GetString("Settings", "Uni"), "\xe2\x82\xac");
    EXPECT_EQ(settings->GetInt("Silent 1", "Rate", 0), 44100);
    EXPECT_EQ(settings->GetString("General", "Real"), "yes");
}

// Each damaged line is skipped on its own, and the lines after it are still read. A duplicate key
// keeps the last value, and a repeated section adds to the first. Keys under a broken header are
// dropped until the next good header. An over-long \x escape gives U+FFFD, while over-long lines
// or values, typed values and @Invalid() give the default.
TEST(Settings, DamagedFilesGiveDefaults) {
    const std::string longLine = "K=" + std::string(MaxIniLineBytes + 10, 'a');
    const std::string longValue = "K=" + std::string(MaxSettingsValueBytes + 1, 'a');
    struct Case {
        const char* what;
        std::string text;
        const char* key;
        std::string expected;  // "<default>" when the default must come back
    } cases[] = {
        {"no '='", "[S]\nnoequals\nK=v\n", "noequals", "<default>"},
        {"line after one without '='", "[S]\nnoequals\nK=v\n", "K", "v"},
        {"NUL byte", std::string("[S]\nK=a\0b\n", 10), "K", "<default>"},
        {"binary bytes", "[S]\nK=\x01\xff\xfe\n", "K", "\x01\xff\xfe"},
        {"duplicate key", "[S]\nK=1\nK=2\n", "K", "2"},
        {"duplicate section", "[S]\nA=1\n[T]\nX=0\n[S]\nK=2\n", "A", "1"},
        {"broken header", "[S]\nA=1\n[T\nK=2\n", "K", "<default>"},
        {"after a broken header", "[S]\nA=1\n[T\nB=2\n[S]\nK=3\n", "K", "3"},
        {"unterminated quote", "[S]\nK=\"abc\n", "K", "abc"},
        {"trailing backslash", "[S]\nK=abc\\\n", "K", "abc"},
        {"huge \\x escape", "[S]\nK=\\xffffffffffffffffff\n", "K", "\xef\xbf\xbd"},
        {"line over the bound", "[S]\n" + longLine + "\n", "K", "<default>"},
        {"value over the bound", "[S]\n" + longValue + "\n", "K", "<default>"},
        {"line after a huge one", "[S]\n" + longLine + "\nK=ok\n", "K", "ok"},
        {"typed value", "[S]\nK=@ByteArray(xyz)\n", "K", "<default>"},
        {"invalid value", "[S]\nK=@Invalid()\n", "K", "<default>"},
        {"lone surrogate in a key", "[S]\n%UD800=1\nK=v\n", "K", "v"},
        {"CRLF", "[S]\r\nK=v\r\n", "K", "v"},
        {"comments", "; c\n# c\n[S]\nK=v ; trailing\n", "K", "v"},
        {"quoted ';'", "[S]\nK=\"a;b\" ; c\n", "K", "a;b"},
        {"empty key", "[S]\n=v\n", "", "<default>"},
        {"blanks around", "[S]\n  K  =  v  \n", "K", "v"},
        {"section names are case-sensitive", "[s]\nK=v\n", "K", "<default>"},
        {"empty file", "", "K", "<default>"},
    };
    for (const auto& c : cases) {
        auto settings = OnText(c.text);
        // The "<default>" marker stands for the default "dflt" passed to GetString, which must
        // come back unchanged.
        std::string expected = c.expected == "<default>" ? "dflt" : c.expected;
        EXPECT_EQ(settings->GetString("S", c.key, "dflt"), expected) << c.what;
    }
}

// Only an optional sign and decimal digits, with blanks around them and within int range, are
// accepted. Anything else gives the default -1: 2147483648 is one past INT_MAX, and "0x10", "1.5"
// and "- 3" are not plain decimals.
TEST(Settings, IntegersOutsideIntOrNotDecimalGiveTheDefault) {
    struct Case {
        const char* stored;
        int expected;
    } cases[] = {
        {"7", 7},          {" -12 ", -12},     {"+5", 5},          {"-2147483648", INT_MIN},
        {"2147483647", INT_MAX}, {"2147483648", -1}, {"99999999999", -1}, {"-2147483649", -1},
        {"12abc", -1},     {"0x10", -1},       {"", -1},           {"1.5", -1},
        {"- 3", -1},       {"--3", -1},
    };
    for (const auto& c : cases) {
        auto settings = OnText(std::string("[S]\nK=") + c.stored + "\n");
        EXPECT_EQ(settings->GetInt("S", "K", -1), c.expected) << c.stored;
    }
}

// A write to another section must copy the foreign lines back byte for byte, including a typed
// @ByteArray value and a line with odd quoting and a trailing backslash.
TEST(Settings, ValuesThisProgramDoesNotKnowAreWrittenBackUnchanged) {
    const std::string foreign =
        "[DockState]\nState=@ByteArray(\\0\\x1\\xff\\\"q)\nOdd=\"a\"b  c\\\n";
    auto storage = std::make_unique<MemorySettingsStorage>(foreign);
    auto* text = &storage->text_;
    Settings settings(std::move(storage));
    ASSERT_TRUE(settings.WriteString("Settings", "AudioDriver", "ALSA"));
    EXPECT_NE(text->find("State=@ByteArray(\\0\\x1\\xff\\\"q)\n"), std::string::npos) << *text;
    EXPECT_NE(text->find("Odd=\"a\"b  c\\\n"), std::string::npos) << *text;
}

// Both writers open the file before either writes. Each write must reread the file, or the second
// save would drop the first's AudioDriver.
TEST(Settings, EveryWriteKeepsWhatAnotherWriterSavedMeanwhile) {
    TempFolder folder;
    const std::string path = folder / "Quom.ini";
    auto first = OnFile(path);
    auto second = OnFile(path);
    ASSERT_TRUE(first->WriteString("Settings", "AudioDriver", "ALSA"));
    ASSERT_TRUE(second->WriteInt("Settings", "numWaveDirs", 2));
    ASSERT_TRUE(second->Remove("Settings", "WaveDir5"));
    auto third = OnFile(path);
    EXPECT_EQ(third->GetString("Settings", "AudioDriver"), "ALSA");
    EXPECT_EQ(third->GetInt("Settings", "numWaveDirs", 0), 2);
}

// Removing an absent key counts as success, and neighbouring keys stay as they were.
TEST(Settings, RemoveDeletesOnlyThatValue) {
    auto settings = OnText("[Settings]\nMidiController3=a,0,1\nMidiController4=b,0,2\nOther=1\n");
    ASSERT_TRUE(settings->Remove("Settings", "MidiController4"));
    ASSERT_TRUE(settings->Remove("Settings", "NeverThere"));
    EXPECT_EQ(settings->GetString("Settings", "MidiController4", "gone"), "gone");
    EXPECT_EQ(settings->GetString("Settings", "MidiController3"), "a,0,1");
    EXPECT_EQ(settings->GetInt("Settings", "Other", 0), 1);
}

// The failed write leaves ALSA in memory. The text after the next good save shows JACK never got
// in, and a new section is added after a blank line.
TEST(Settings, AFailedWriteChangesNothing) {
    auto storage = std::make_unique<MemorySettingsStorage>("[Settings]\nAudioDriver=ALSA\n");
    auto* memory = storage.get();
    Settings settings(std::move(storage));
    memory->failWrites_ = true;
    EXPECT_FALSE(settings.WriteString("Settings", "AudioDriver", "JACK"));
    EXPECT_FALSE(settings.LastError().empty());
    EXPECT_EQ(settings.GetString("Settings", "AudioDriver"), "ALSA");
    memory->failWrites_ = false;
    ASSERT_TRUE(settings.WriteInt("Tip", "StartUp", 1));
    EXPECT_EQ(memory->text_, "[Settings]\nAudioDriver=ALSA\n\n[Tip]\nStartUp=1\n");
}

// If the store cannot be read, gets give defaults and no write reaches the store (writes_ stays
// 0). Saving would otherwise replace contents that were never loaded.
TEST(Settings, AStoreThatCannotBeReadIsNeverOverwritten) {
    auto storage = std::make_unique<MemorySettingsStorage>("[Settings]\nAudioDriver=ALSA\n");
    auto* memory = storage.get();
    memory->failReads_ = true;
    Settings settings(std::move(storage));
    EXPECT_EQ(settings.GetString("Settings", "AudioDriver", "none"), "none");
    EXPECT_FALSE(settings.WriteString("Settings", "AudioDriver", "JACK"));
    EXPECT_EQ(memory->writes_, 0);
}

// Refused: a value over MaxSettingsValueBytes, an empty key or section, a name over
// MaxSettingsNameBytes, and a name that is not valid UTF-8. Nothing is stored by any of them.
TEST(Settings, RefusesWhatCouldNotBeReadBack) {
    auto settings = OnText("");
    EXPECT_FALSE(settings->WriteString("S", "K", std::string(MaxSettingsValueBytes + 1, 'v')));
    EXPECT_FALSE(settings->WriteString("S", "K", "@" + std::string(MaxSettingsValueBytes, 'v')));
    EXPECT_FALSE(settings->WriteString("S", "", "v"));
    EXPECT_FALSE(settings->WriteString("", "K", "v"));
    EXPECT_FALSE(settings->WriteString("S", std::string(MaxSettingsNameBytes + 1, 'k'), "v"));
    EXPECT_FALSE(settings->WriteString("S", "bad\xff", "v"));
    EXPECT_EQ(settings->GetString("S", "K", "none"), "none");
}

// GetStringInto copies at most size - 1 bytes plus a NUL terminator; for example, size 8 gives
// "abcdefg". A missing key leaves the buffer's earlier text. Filling the buffer with '#'
// beforehand shows whether any byte past size was touched.
TEST(Settings, GetStringIntoKeepsToTheBuffer) {
    auto settings = OnText("[Silent]\nDevice=abcdefghij\nEmpty=\n");
    struct Case {
        const char* key;
        int size;
        const char* before;
        std::string after;
    } cases[] = {
        {"Device", 64, "default", "abcdefghij"},
        {"Device", 11, "", "abcdefghij"},
        {"Device", 8, "", "abcdefg"},
        {"Device", 1, "", ""},
        {"Missing", 64, "default", "default"},
        {"Empty", 64, "default", ""},
    };
    for (const auto& c : cases) {
        char buffer[80];
        std::memset(buffer, '#', sizeof buffer);
        std::strcpy(buffer, c.before);
        const std::string beyond(buffer + c.size, sizeof buffer - c.size);
        settings->GetStringInto("Silent", c.key, buffer, c.size);
        EXPECT_EQ(std::string(buffer), c.after) << c.key << " size " << c.size;
        EXPECT_EQ(std::string(buffer + c.size, sizeof buffer - c.size), beyond) << "wrote past the buffer";
    }
    char untouched[4] = "abc";
    // A size of 0 leaves no room even for the terminator, so the buffer is not written at all.
    settings->GetStringInto("Silent", "Device", untouched, 0);
    EXPECT_STREQ(untouched, "abc");
}
