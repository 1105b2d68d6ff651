/*
 * Tests that convert tracker modules (MOD and XM) into song files. Each test builds a module in
 * memory with ModBuilder or XmBuilder, or reads installed MOD files. It converts the module
 * through the Converting fixture with chosen ConverterOptions, then checks the written bytes
 * through SongFileView or the Conversion state left in conv. The checks cover section order and
 * counts, how cells become tracker rows, tempo mapping, pattern breaks, damaged input, and that
 * failed or cancelled runs leave the earlier output untouched. Tests relying on the installed
 * music folder skip when it is absent.
 */
#include "ConversionFixture.h"
#include "ModuleBuilder.h"
#include "SongFileView.h"
#include "core/convert/ModuleReader.h"

#include <cstring>

TEST_F(Converting, ShippedModulesBecomeSongFilesWhoseSectionsAgree) {
    // The installed module folder is optional, so the test skips rather than fails on machines
    // without it.
    const fs::path musics = "/usr/share/games/tecnoballz/musics";
    if (!fs::exists(musics))
        GTEST_SKIP() << "no MOD files installed";
    int converted = 0;
    for (const auto& entry : fs::directory_iterator(musics)) {
        if (entry.path().extension() != ".mod")
            continue;
        // Each file is converted under all three machine layouts, so the section checks below must
        // hold for every layout.
        for (int dotsplit : {0, 1, 2}) {
            SCOPED_TRACE(entry.path().filename().string() + " dotsplit " + std::to_string(dotsplit));
            RunContext& c = run(withSplit(dotsplit));
            const fs::path out = folder / "out.qsx";
            // The inner assertion requires convert_file to return true, and the outer one requires
            // it not to throw; the fixture's drawn log is printed when either fails.
            ASSERT_NO_THROW(ASSERT_TRUE(convert_file(c, entry.path().string(), out.string()))) << log.drawn;
            const std::vector<std::uint8_t> song = readBytes(out);
            SongFileView view(song);
            ASSERT_EQ(view.problem, "");
            // Section ids are compared by position, so the order is part of the contract: a .qsx
            // output carries seven sections ending with WAVE.
            const char* ids[] = {"MACH", "CONN", "WAVT", "PATT", "SEQU", "BLAH", "WAVE"};
            ASSERT_EQ(view.sections.size(), 7u);
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(view.sections[static_cast<std::size_t>(i)].id, ids[i]);
            // The first u16 of MACH is the machine count; at least 2 means a master plus one or
            // more trackers.
            const int machines = view.u16(view.find("MACH")->offset);
            EXPECT_GE(machines, 2);
            // The test expects exactly one connection fewer than there are machines.
            EXPECT_EQ(view.u16(view.find("CONN")->offset), machines - 1);
            // The wave table count must equal the number of waves stored in the WAVE section.
            EXPECT_EQ(view.u16(view.find("WAVT")->offset), view.u16(view.find("WAVE")->offset));
            // In SEQU the first u32 is the song end and the u16 at offset 12 is the track count,
            // which lies between 1 and the machine count.
            const std::uint32_t sequ = view.find("SEQU")->offset;
            EXPECT_GT(view.u32(sequ), 0u) << "song end";
            EXPECT_GE(view.u16(sequ + 12), 1) << "sequence tracks";
            EXPECT_LE(view.u16(sequ + 12), machines);
            // BLAH starts with a u32 text length that is four bytes less than the section size,
            // i.e. the length covers everything after itself.
            EXPECT_EQ(view.u32(view.find("BLAH")->offset) + 4, view.find("BLAH")->size);
            ++converted;
        }
    }
    // Without this check an empty folder holding no .mod files would pass silently.
    EXPECT_GT(converted, 0);
}

// A .qsn output has no WAVE section, so dowave 1 writes each sample as an XI file into xi_dir
// instead, and the song keeps only its wave table.
TEST_F(Converting, ModuleSongsWithoutWavesWriteTheirSamplesAsXiFiles) {
    ModBuilder mod(1);
    // Arguments run pattern, row, channel, period, instrument, effect, parameter, as the later
    // tests use them.
    mod.cell(0, 0, 0, 428, 1, 0, 0);
    const fs::path in = folder / "tune.MOD";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(mod.file().data()),
                                              static_cast<std::streamsize>(mod.file().size()));
    ConverterOptions o;
    o.dowave = 1;
    // The trailing slash matters because the XI file name is appended directly; the expected file
    // is the input's stem followed by 00.
    o.xi_dir = (folder / "xi").string() + "/";
    ASSERT_TRUE(convert_file(run(o), in.string(), (folder / "tune.qsn").string()));
    const auto song = readBytes(folder / "tune.qsn");
    SongFileView view(song);
    ASSERT_EQ(view.problem, "");
    // Six sections: the seven of a .qsx minus WAVE.
    ASSERT_EQ(view.sections.size(), 6u);
    EXPECT_EQ(view.find("WAVE"), nullptr);
    EXPECT_EQ(view.u16(view.find("WAVT")->offset), 1);
    // The sample's 8 bytes 0, 16, 32, ... delta-coded after the XI headers.
    const auto xi = readBytes(folder / "xi" / "tune00.xi");
    // 298 header bytes of the XI instrument, one 40-byte sample header, then the 8 sample bytes.
    ASSERT_EQ(xi.size(), 298u + 40u + 8u);
    EXPECT_EQ(std::string(xi.begin(), xi.begin() + 20), "Extended Instrument:");
    // The little-endian u16 at 296 is the XI sample count, here the single sample.
    EXPECT_EQ(xi[296] | xi[297] << 8, 1);
    // The sample header begins with its length in bytes, 8.
    EXPECT_EQ(xi[298] | xi[299] << 8, 8);
    EXPECT_EQ(xi[298 + 12], 64); // volume
    // Delta coding stores each byte as the difference from the previous one: 0 first, then 16 - 0
    // = 16, 32 - 16 = 16, and so on.
    const std::vector<std::uint8_t> deltas(xi.end() - 8, xi.end());
    EXPECT_EQ(deltas, (std::vector<std::uint8_t>{0, 16, 16, 16, 16, 16, 16, 16}));
}

// A pattern played again is converted with the log quiet; a run that ends
// inside it leaves the log showing, so that the step's error line and any
// later message show.
TEST_F(Converting, ARunEndingInsideAPatternPlayedAgainLeavesTheLogShowing) {
    // Cancels once pattern 1's listing has ended: at the first message of
    // pattern 0 played again.
    struct CancelBeforeReplay : TextLog {
        // Set after construction because the token belongs to the fixture; the sink must not
        // outlive it.
        CancelToken* token = nullptr;
        // sizes counts "Size:" texts, one per pattern listing; breaks counts line ends after the
        // second listing has started.
        int sizes = 0, breaks = 0;
        void text(std::string_view t) override {
            TextLog::text(t);
            // The bool adds as 0 or 1.
            sizes += t.starts_with("Size:");
        }
        void newLine() override {
            TextLog::newLine();
            // The second line end after the second "Size:" falls past pattern 1's listing, which
            // is where the replayed pattern 0 starts logging.
            if (sizes == 2 && ++breaks == 2)
                token->cancel();
        }
    } sink;
    sink.token = &cancel;
    ModBuilder mod(2);
    // Three order entries, with entry 2 set to pattern 0, so the third entry replays a pattern
    // already converted.
    mod.songLength(3);
    mod.order(2, 0);
    mod.cell(0, 0, 0, 428, 1, 0, 0);
    ConverterOptions o;
    // Listing makes each pattern print its "Size:" line, which the sink counts.
    o.dolist = 1;
    // The context is built first so that its log can be pointed at the custom sink before a
    // Conversion is made from it by hand.
    run(o);
    ctx->log.setSink(&sink);
    // Building the Conversion directly lets convertModuleBytes run on the in-memory bytes under a
    // made-up input name.
    conv = std::make_unique<Conversion>(*ctx);
    conv->inputName = "made-up.mod";
    conv->mod = true;
    EXPECT_THROW(convertModuleBytes(*conv, mod.file()), RunCancelled);
    // Only two listings were drawn: the replay was cut off before producing its own.
    EXPECT_EQ(sink.sizes, 2);
    // quiet must be back at 0 after the cancel, or the error line below would be swallowed.
    EXPECT_EQ(ctx->log.quiet, 0);
    EXPECT_FALSE(conv->replaying);
    cancel.reset();
    // force makes the printf draw regardless of quiet; the test then checks it reached the sink as
    // the last text.
    ctx->log.force = 1;
    ctx->log.printf("\nError during conversion");
    EXPECT_TRUE(sink.drawn.ends_with("\nError during conversion")) << sink.drawn.substr(sink.drawn.size() - 100);
}

// Only the last extension of the file name decides the kind, case-insensitively; folder names with
// dots and inner extensions such as ".mid" are ignored, and a name without an extension is a
// generic Module.
TEST_F(Converting, InputKindFollowsTheFileNamesOwnExtension) {
    const struct {
        const char* path;
        InputKind kind;
    } cases[] = {
        {"/music/tune.MOD", InputKind::Mod},         {"/music/edit.items/a.mod", InputKind::Mod},
        {"/music/tune.mid.xm", InputKind::Xm},       {"/a.it/tune.s3m", InputKind::S3m},
        {"song.qsx", InputKind::SongWithWaves},      {"song.QSN", InputKind::SongWithoutWaves},
        {"piano.xi", InputKind::Xi},                 {"/x.mod/noext", InputKind::Module},
        {"tune.it", InputKind::It},                  {"tune.mid", InputKind::Midi},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inputKindOf(c.path), c.kind) << c.path;
}

// Every damaged variant must end with RunFatal and a specific log message, while the undamaged
// bytes convert.
TEST_F(Converting, DamagedModulesEndTheRunWithAMessage) {
    ModBuilder mod(2);
    const std::vector<std::uint8_t> good = mod.file();
    // Returns the first n bytes of the good module.
    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
    XmBuilder xm(2, 1);
    xm.pattern(1, {0x80, 0x80});
    const std::vector<std::uint8_t> goodXm = xm.bytes;
    // Writes a little-endian u16 into a copy of the good XM. The offsets follow the XM header: 62
    // is the high word of the header size, 68 the channel count, 70 the pattern count, 72 the
    // instrument count.
    auto xmWith = [&](std::size_t at, std::uint16_t value) {
        std::vector<std::uint8_t> b = goodXm;
        b[at] = static_cast<std::uint8_t>(value);
        b[at + 1] = static_cast<std::uint8_t>(value >> 8);
        return b;
    };
    XmBuilder overrun(2, 1);
    overrun.pattern(1, {0x01, 2, 3, 4, 5, 0x80}, 3); // a cell runs past the declared data
    XmBuilder noRows(1, 1);
    noRows.pattern(0, {});
    XmBuilder pastEnd(1, 1);
    // The pattern declares 500 bytes of data while the file holds only one, so reading it runs
    // past the end.
    pastEnd.pattern(64, {0x80}, 500);

    // The MOD header with 31 samples and a tag is 20 + 31 × 30 + 130 + 4 = 1084 bytes. Cutting at
    // 300 falls inside the sample headers, at 1000 before the tag, and at 1084 + 1500 in the
    // middle of the second 1024-byte pattern.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool xm;
        const char* message;
    } cases[] = {
        {"ten bytes", cut(10), false, "File too short"},
        {"cut in the sample headers", cut(300), false, "cannot read sample headers"},
        {"cut before the tag", cut(1000), false, "File too short"},
        {"cut in the patterns", cut(1084 + 1500), false, "File too short"},
        {"xm cut in its header", std::vector<std::uint8_t>(goodXm.begin(), goodXm.begin() + 50), true, "Badly formed XM file"},
        {"xm without channels", xmWith(68, 0), true, "channels"},
        {"xm with 1000 channels", xmWith(68, 1000), true, "channels"},
        {"xm without patterns", xmWith(70, 0), true, "patterns"},
        {"xm with 500 instruments", xmWith(72, 500), true, "instruments"},
        {"xm with a huge header", xmWith(62, 0x7FFF), true, "File too short"},
        {"xm cell past its pattern data", overrun.bytes, true, "Wrong XM-pattern size!"},
        {"xm pattern of no rows", noRows.bytes, true, "rows"},
        {"xm pattern data past the end", pastEnd.bytes, true, "File too short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so the message search sees only this case's output.
        log.drawn.clear();
        EXPECT_THROW(convert(c.bytes, {}, c.xm), RunFatal);
        EXPECT_NE(log.drawn.find(c.message), std::string::npos) << log.drawn;
    }
    // The untouched module and XM must convert, so each failure above comes from its damage alone.
    EXPECT_NO_THROW(convert(good));
    EXPECT_NO_THROW(convert(goodXm, {}, true));
}

// A log that cancels the run as soon as the second pass starts.
struct CancellingLog : TextLog {
    // Holds a reference to the token, which must outlive this log.
    explicit CancellingLog(CancelToken& cancel) : cancel(cancel) {}
    void text(std::string_view t) override {
        TextLog::text(t);
        if (t.find("Second pass") != std::string_view::npos)
            cancel.cancel();
    }
    CancelToken& cancel;
};

TEST_F(Converting, AFailedOrCancelledRunLeavesThePreviousOutputAsItWas) {
    ModBuilder mod(2);
    mod.cell(0, 0, 0, 428, 1, 0, 0);
    const std::vector<std::uint8_t> good = mod.file();
    const fs::path goodIn = folder / "good.mod";
    const fs::path damagedIn = folder / "damaged.mod";
    std::ofstream(goodIn, std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
    // Writes only the header and the first 100 bytes of pattern data, which yields "File too
    // short".
    std::ofstream(damagedIn, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), 1084 + 100);
    const fs::path out = folder / "song.qsx";
    // A first good run puts an output in place, which every failing run below must leave byte for
    // byte.
    ASSERT_TRUE(convert_file(run(), goodIn.string(), out.string())) << log.drawn;
    const std::vector<std::uint8_t> previous = readBytes(out);
    ASSERT_FALSE(previous.empty());

    ConverterOptions otherMachine;
    otherMachine.dopfun = 1; // the first other generator, which the shipped catalogue lacks
    const struct {
        const char* what;
        fs::path input;
        ConverterOptions options;
        bool cancel;
        const char* logged;
    } cases[] = {
        {"a missing input", folder / "missing.mod", {}, false, "Can't open inputfile"},
        {"a damaged module", damagedIn, {}, false, "File too short"},
        {"a machine the catalogue lacks", goodIn, otherMachine, false, "need entry 2"},
        {"a run cancelled in its second pass", goodIn, {}, true, "Second pass"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.drawn.clear();
        // A token cancelled by the previous case would otherwise stop this run at once.
        cancel.reset();
        // Made for every case but attached as the sink only when the case cancels.
        CancellingLog cancelling(cancel);
        RunContext& ctx = run(c.options);
        if (c.cancel)
            ctx.log.setSink(&cancelling);
        if (c.cancel) {
            EXPECT_THROW(convert_file(ctx, c.input.string(), out.string()), RunCancelled);
        } else {
            EXPECT_THROW(convert_file(ctx, c.input.string(), out.string()), RunFatal);
        }
        // A cancelling case draws into its own sink, not the fixture's log.
        const std::string& drawn = c.cancel ? cancelling.drawn : log.drawn;
        EXPECT_NE(drawn.find(c.logged), std::string::npos) << drawn;
        // The output still holds the first good run's bytes.
        EXPECT_EQ(readBytes(out), previous);
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files.push_back(entry.path().filename());
        // The folder must hold exactly four entries, so any temporary left beside song.qsx fails
        // the count.
        EXPECT_EQ(files.size(), 4u) << "a temporary was left beside the output";
    }
    // Leaves the shared token uncancelled for whatever runs next.
    cancel.reset();
}

TEST_F(Converting, CellsBecomeTrackerRows) {
    // period, instrument, effect, parameter -> note, wave, volume, effect, data; the
    // channel plays no instrument yet, at the module's full volume and speed 6
    const struct {
        int period, instrument, effect, parameter;
        std::vector<int> expected;
    } cases[] = {
        {428, 1, 0, 0, {0x41, 1, 0xFF, 0, 0}},
        {56, 0, 0, 0, {0x71, 0, 0xFF, 0, 0}},
        {1800, 0, 0, 0, {0x21, 0, 0xFF, 0, 0}},
        // Amiga periods a tick become a quarter of the tracker's period a subtick.
        {0, 0, 1, 0x01, {0, 0, 0xFF, 4, 16}},
        {0, 0, 1, 0x12, {0, 0, 0xFF, 4, 254}}, // the fastest below the no-value byte
        {0, 0, 2, 0x02, {0, 0, 0xFF, 3, 32}},
        {0, 0, 3, 0x04, {0, 0, 0xFF, 5, 65}},
        {0, 0, 3, 0x90, {0, 0, 0xFF, 5, 254}},
        // Speed 4 of the module's 5 ticks on the tracker's 6 subticks is 3;
        // depth 8 of a MOD's periods is 16 of the tracker's, at most 15.
        {0, 0, 4, 0x48, {0, 0, 0xFF, 6, 0x3F}},
        {0, 0, 9, 0x20, {0, 0, 0xFF, 0, 0}}, // an offset acts only where a note starts
        // Volume slides on the tracker's 128 scale; up stops at full volume.
        {0, 0, 10, 0x40, {0, 0, 0xFF, 2, 0}},
        {0, 0, 10, 0x03, {0, 0, 0xFF, 1, 6}},
        {0, 0, 12, 0x20, {0, 0, 0x40, 0, 0}},
        {0, 0, 12, 0x55, {0, 0, 0x80, 0, 0}}, // above 64 counts as 64
        {0, 0, 14, 0x53, {0, 0, 0xFF, 11, 3}},
        {0, 0, 14, 0x92, {0, 0, 0xFF, 14, 2}},
        {0, 0, 14, 0xC4, {0, 0, 0xFF, 12, 4}},
        {0, 0, 14, 0xD1, {0, 0, 0xFF, 13, 1}},
        {0, 0, 14, 0xB4, {0, 0, 0x78, 0, 0}},   // fine slide down by 4: volume 60
        {0, 0, 14, 0x15, {0, 0, 0xFF, 0, 0}},
        {0, 0, 5, 0x11, {0, 0, 0xFF, 5, 0}},    // no tone portamento to go on with
        {0, 0, 0, 0x37, {0, 0, 0xFF, 0, 0}},
        {0, 2, 0, 0, {0, 0, 0xFF, 0, 0}}, // an instrument without a wave
    };
    // One layout and no waves, so instrument 1 sits on machine 1 and the row checks depend only on
    // the cell.
    ConverterOptions options = withSplit(0);
    options.dowave = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.effect) + "/" + std::to_string(c.parameter));
        ModBuilder mod(1);
        mod.cell(0, 3, 1, c.period, c.instrument, c.effect, c.parameter);
        convert(mod.file(), options);
        // The cell sits in row 3 of channel 1, read back as machine 1, pattern 0, track 1, row 3;
        // 0xFF in the volume slot means no volume.
        EXPECT_EQ(row(1, 0, 1, 3), c.expected);
        // The same row on track 0 stays empty, so a cell lands only on its own channel's track.
        EXPECT_EQ(row(1, 0, 0, 3), (std::vector<int>{0, 0, 0xFF, 0, 0}));
    }
}

TEST_F(Converting, XmOrdersNamingAMissingPatternArePassedOverWithOneLine) {
    XmBuilder xm(1, 2);
    // XM header offset 64 holds the song length; the order table starts at offset 80.
    xm.bytes[64] = 5; // song length
    // With two patterns, the entries 7 and 9 name none, leaving 0, 1, 0.
    const std::uint8_t orders[5] = {0, 7, 1, 9, 0};
    std::memcpy(xm.bytes.data() + 80, orders, 5);
    xm.pattern(1, {0x81, 49});
    xm.pattern(1, {0x81, 51});
    convert(xm.bytes, withSplit(0), true);
    const std::string line = "Warning: 2 order entries name a pattern the file does not hold; the song passes over them";
    const std::size_t at = log.drawn.find(line);
    ASSERT_NE(at, std::string::npos) << log.drawn;
    // A second search from just past the first hit must fail, so the warning is given once for
    // both bad entries.
    EXPECT_EQ(log.drawn.find(line, at + 1), std::string::npos);
    // The song is shortened to the three valid entries rather than keeping placeholders.
    ASSERT_EQ(conv->songLength, 3);
    EXPECT_EQ(conv->orders[0].pattern, 0);
    EXPECT_EQ(conv->orders[1].pattern, 1);
    EXPECT_EQ(conv->orders[2].pattern, 0);
}

TEST_F(Converting, XmNotesAndVolumeColumn) {
    XmBuilder xm(1, 1);
    // note 49, volume 0x10; key off with volume 0x50; volume 0x60; a full unpacked cell
    xm.pattern(4, {0x85, 49, 0x10, 0x85, 97, 0x50, 0x84, 0x60, 1, 0, 0, 0xF, 0x03});
    // In packed XM cells 0x80 marks a packed cell, bit 1 a note, bit 4 a volume; 97 is key off; a
    // byte without 0x80 starts a full five-byte cell, here note 1 with effect F03.
    convert(xm.bytes, withSplit(0), true);
    // Note 49 becomes 0x41, and volume column 0x10, the lowest set-volume value, becomes volume 0.
    EXPECT_EQ(row(1, 0, 0, 0), (std::vector<int>{0x41, 0, 0, 0, 0}));
    // Key off turns into note 0xFF; volume 0x50, the highest set-volume value, doubles onto the
    // tracker's 128 scale.
    EXPECT_EQ(row(1, 0, 0, 1), (std::vector<int>{0xFF, 0, 128, 0, 0}));
    EXPECT_EQ(row(1, 0, 0, 2), (std::vector<int>{0, 0, 0xFF, 0, 0}));
    EXPECT_EQ(row(1, 0, 0, 3), (std::vector<int>{0x01, 0, 0xFF, 0, 0}));
    // F03 sets speed 3, giving Subdiv 3 and a master tempo of 250.
    EXPECT_EQ(subdiv(0, 3), 3);
    EXPECT_EQ(masterBpm(0, 3), 250);
    EXPECT_FALSE(conv->machines[1].used[0] == 0);
}

TEST_F(Converting, XmSlidesFollowTheFrequencyTableTheXmNames) {
    // C-4, then 101 and 100, A02 and A00: an XM goes on with a parameter 0.
    XmBuilder xm(1, 1);
    // Pack flags 0x98 carry effect and parameter and 0x88 only the effect, so rows 2 and 4 repeat
    // 1xx and Axx with parameter 0.
    xm.pattern(5, {0x81, 49, 0x98, 0x01, 0x01, 0x88, 0x01, 0x98, 0x0A, 0x02, 0x88, 0x0A});
    const struct {
        int flags;
        // 1/16 semitone a tick on the linear table, from C-4 and then from
        // the pitch reached; 4 of the tracker's periods on the Amiga one.
        int porta, again;
    } tables[] = {{1, 25, 24}, {0, 16, 16}};
    for (const auto& t : tables) {
        SCOPED_TRACE(t.flags);
        std::vector<std::uint8_t> bytes = xm.bytes;
        // Bit 0 of the XM flags at offset 74 selects the linear frequency table; 0 selects the
        // Amiga one.
        bytes[74] = static_cast<std::uint8_t>(t.flags);
        convert(bytes, withSplit(0), true);
        EXPECT_EQ(row(1, 0, 0, 1), (std::vector<int>{0, 0, 0xFF, 4, t.porta}));
        EXPECT_EQ(row(1, 0, 0, 2), (std::vector<int>{0, 0, 0xFF, 4, t.again}));
        // A02, a volume slide down by 2, becomes effect 1 with data 4 on the 128 scale, and A00
        // repeats it.
        EXPECT_EQ(row(1, 0, 0, 3), (std::vector<int>{0, 0, 0xFF, 1, 4}));
        EXPECT_EQ(row(1, 0, 0, 4), (std::vector<int>{0, 0, 0xFF, 1, 4}));
    }
}

TEST_F(Converting, SpeedAndTempoCommandsSetSubdivAndMasterTempo) {
    ModBuilder mod(1);
    // All are Fxx commands: values below 0x20 set the speed, the rest set the BPM.
    const int commands[] = {0x06, 0x03, 0x7D, 0x00, 0x80, 0x03};
    for (int r = 0; r < 6; ++r)
        mod.cell(0, r, 0, 0, 0, 15, commands[r]);
    convert(mod.file(), withSplit(0));
    // Master BPM follows BPM × 6 / speed: speed 3 at 125 gives 250, 125 again at speed 3 stays
    // 250, and 0x80 = 128 at speed 3 gives 256.
    const struct {
        int row, subdiv, bpm;
    } expected[] = {{0, 6, 125}, {1, 3, 250}, {2, 0, 250}, {3, 0, 250}, {4, 0, 250}, {5, 3, 256}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(subdiv(0, e.row), e.subdiv);
        EXPECT_EQ(masterBpm(0, e.row), e.bpm);
    }
    // 0xFFFF marks a row where the master tempo is not set.
    EXPECT_EQ(masterBpm(0, 6), 0xFFFF) << "rows without a command keep no value";
    EXPECT_EQ(conv->machines[0].used[0], 1);
}

TEST_F(Converting, TemposOutsideTheMastersRangeBecomePairsOrAreTold) {
    ModBuilder mod(1);
    // Speed 1 at 125 BPM asks 3000 rows a minute; speed 6 is back in range;
    // BPM 32 at speed 31 asks 24.8, which the rows play by turns at 24 and
    // 25; a pattern delay of 15 rows there asks 1.5, which no pair plays.
    const int commands[] = {0x01, 0x06, 0x20, 0x1F};
    for (int r = 0; r < 4; ++r)
        mod.cell(0, r, 0, 0, 0, 15, commands[r]);
    mod.cell(0, 40, 1, 0, 0, 14, 0xEF);
    convert(mod.file(), withSplit(0));
    const struct {
        int row, bpm, ticks;
    } expected[] = {{0, 375, 8}, {1, 125, 4}, {2, 32, 4}, {3, 25, 1}, {40, 16, 1}};
    // The global data holds five values per row; the fifth, index 4, is the tick count that pairs
    // with the row's BPM.
    const auto& global = conv->machines[0].globalData[0];
    for (const auto& e : expected) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(masterBpm(0, e.row), e.bpm);
        // Rows a minute are BPM × 24 / speed: speed 1 at 125 asks 3000, played as 375 BPM × 8
        // ticks; speed 6 asks 500, played as 125 × 4.
        EXPECT_EQ(global[static_cast<std::size_t>(e.row) * 5 + 4], e.ticks) << "every tempo row names its ticks";
    }
    // Rows 3 to 63 but the delayed one take the module's time within 0.1 %.
    const double asked = 24.0 * 32 / 31;
    double minutes = 0.0;
    // Rows a minute at row 3 before any tempo row is read: 25 × 1.
    int playing = 25;
    for (int r = 3; r < 64; ++r) {
        if (masterBpm(0, r) != 0xFFFF)
            playing = masterBpm(0, r) * global[static_cast<std::size_t>(r) * 5 + 4];
        if (r != 40) {
            EXPECT_TRUE(playing == 24 || playing == 25) << "row " << r << " plays " << playing;
            minutes += 1.0 / playing;
        }
    }
    // Sixty rows, 3 to 63 without 40, should take 60 / 24.77 minutes, the time the module asks.
    EXPECT_NEAR(minutes, 60 / asked, 0.001 * 60 / asked);
    EXPECT_EQ(log.drawn.find("cannot play 24.8"), std::string::npos) << log.drawn;
    EXPECT_NE(log.drawn.find("\nWarning: the master cannot play 1.5 rows a minute; the song plays 16 there (16 BPM at "
                             "1 ticks a beat) (pattern: 0 line: 28)"),
              std::string::npos)
        << log.drawn;
    EXPECT_EQ(log.drawn.find("cannot play 3000"), std::string::npos) << "a pair keeps 750 BPM";
}

TEST_F(Converting, PatternBreakStartsTheNextPatternInItsMiddle) {
    ModBuilder mod(3);
    mod.songLength(4);
    // Orders 0, 2, 1, 2: pattern 2 is reached first after pattern 0's break and later from its
    // start.
    mod.order(0, 0);
    mod.order(1, 2);
    mod.order(2, 1);
    mod.order(3, 2);
    // D20 means row 20, not 32, since the break parameter is read as two decimal digits.
    mod.cell(0, 40, 0, 0, 0, 13, 0x20); // to row 20 of pattern 2: decimal digits
    mod.cell(0, 40, 1, 0, 0, 13, 0x10); // same row, other channel: ignored
    mod.cell(2, 0, 0, 428, 1, 0, 0);
    mod.cell(2, 20, 0, 428, 1, 0, 0);
    mod.cell(1, 5, 0, 0, 0, 13, 0x70); // beyond the rows of the next pattern: its row 0
    const std::vector<std::uint8_t> song = convert(mod.file(), withSplit(0));
    // Pattern 0 stops at its break row 40 after playing rows 0 to 40, i.e. 41 rows.
    EXPECT_EQ(conv->patterns[0].playedRows, 41);
    // Pattern 2 then plays rows 20 to 63, 44 rows.
    EXPECT_EQ(conv->patterns[2].startRow, 20);
    EXPECT_EQ(conv->orders[1].startRow, 20);
    // Rows 0 to 5 of pattern 1 play; its D70 asks for row 70, beyond 64 rows, so the next order
    // starts at row 0.
    EXPECT_EQ(conv->patterns[1].playedRows, 6);
    EXPECT_EQ(conv->orders[3].startRow, 0);
    EXPECT_EQ(log.drawn.find("only one pattern break"), std::string::npos);
    EXPECT_EQ(log.drawn.find("Warning"), std::string::npos);

    SongFileView view(song);
    ASSERT_EQ(view.problem, "");
    // Machine 1 plays patterns 0 and 2, then the copy of 2 from row 20.
    std::size_t at = view.find("SEQU")->offset;
    // 41 + 44 + 6 + 64 = 155 rows: the four orders as played.
    EXPECT_EQ(view.u32(at), 41u + 44u + 6u + 64u) << "song end";
    const int tracks = view.u16(at + 12);
    at += 14;
    bool found = false;
    for (int t = 0; t < tracks; ++t) {
        // Each track record is a u16 machine and a u32 event count, padded to 8 bytes, followed by
        // three-byte events of a u16 row and a one-byte sequence value.
        const int machine = view.u16(at);
        const std::uint32_t events = view.u32(at + 2);
        at += 8;
        if (machine == 1) {
            found = true;
            // Machine 1 plays only pattern 2: its copy from row 20, then all of it.
            ASSERT_EQ(events, 2u);
            EXPECT_EQ(view.u16(at), 41);
            // The copy from row 20 takes the value after the saved pattern's 0x10, which is 0x11.
            EXPECT_EQ(song[at + 2], 0x10 + 1) << "the copy follows the one saved pattern";
            EXPECT_EQ(view.u16(at + 3), 41 + 44 + 6);
            EXPECT_EQ(song[at + 5], 0x10);
        }
        // Skips the events of tracks other than machine 1.
        at += events * 3;
    }
    EXPECT_TRUE(found);
}

TEST_F(Converting, ABreakCopyWithoutRoomIsTold) {
    // A machine that plays 112 patterns has no sequence value left for the
    // copy of pattern 1 from row 10.
    ModBuilder mod(112);
    // Every pattern holds a note of instrument 1, so machine 1 plays all 112 patterns and uses up
    // the sequence values.
    for (int p = 0; p < 112; ++p)
        mod.cell(p, 0, 0, 428, 1, 0, 0);
    // A break in pattern 0 to row 10 forces a copy of the next pattern starting from there.
    mod.cell(0, 0, 1, 0, 0, 13, 0x10);
    convert(mod.file(), withSplit(0));
    EXPECT_EQ(conv->orders[1].startRow, 10);
    EXPECT_NE(log.drawn.find("\nWarning: machine 1 has no room for pattern 1 from line 10; it plays from line 0"),
              std::string::npos)
        << log.drawn;
}

TEST_F(Converting, AVolumeAloneMakesAPatternPlay) {
    ModBuilder mod(2);
    // C20 sets volume 32, doubled to 0x40, with no note in the cell.
    mod.cell(0, 0, 0, 0, 0, 12, 0x20);
    mod.cell(1, 0, 0, 428, 1, 0, 0);
    convert(mod.file(), withSplit(0));
    EXPECT_EQ(row(1, 0, 0, 0), (std::vector<int>{0, 0, 0x40, 0, 0}));
    // The volume alone marks both patterns as used by machine 1.
    EXPECT_EQ(conv->machines[1].used[0], 1);
    EXPECT_EQ(conv->machines[1].used[1], 1);
}

TEST_F(Converting, OneMachinePerInstrumentEndsTheOldInstrumentsNote) {
    ModBuilder mod(1);
    // Arguments run sample number, length, finetune and volume; the 16 zero bytes pushed below are
    // the data of these two 8-byte samples.
    mod.sample(1, 8, 0, 64);
    mod.sample(2, 8, 0, 64);
    for (int i = 0; i < 16; ++i)
        mod.samples.push_back(0);
    mod.cell(0, 0, 0, 428, 2, 0, 0);
    mod.cell(0, 8, 0, 428, 3, 0, 0);
    mod.cell(0, 0, 1, 428, 3, 0, 0);
    // Layout 2 gives each instrument its own machine.
    convert(mod.file(), withSplit(2));
    // Instrument 1 is never played: instruments 2 and 3 close up to machines 1 and 2.
    EXPECT_EQ(conv->machineCount, 3);
    EXPECT_EQ(conv->instruments[1].machine, 1);
    EXPECT_EQ(conv->instruments[2].machine, 2);
    EXPECT_EQ(conv->machines[1].tracks, 1);
    EXPECT_EQ(conv->machines[2].tracks, 2);
    EXPECT_EQ(row(1, 0, 0, 0), (std::vector<int>{0x41, 2, 0xFF, 0, 0}));
    // The channel switches to instrument 3 at row 8, so instrument 2's machine gets a note-off
    // there.
    EXPECT_EQ(row(1, 0, 0, 8), (std::vector<int>{0xFF, 0, 0xFF, 0, 0}));
    EXPECT_EQ(row(2, 0, 0, 8), (std::vector<int>{0x41, 3, 0xFF, 0, 0}));
    // Machine 2 needs two tracks because channels 0 and 1 both play instrument 3.
    EXPECT_EQ(row(2, 0, 1, 0), (std::vector<int>{0x41, 3, 0xFF, 0, 0}));
}

TEST_F(Converting, ShortAndTaglessModules) {
    {
        ModBuilder mod(1);
        mod.sample(1, 2, 0x0F, 64); // one word: a wave only with dowave 2
        convert(mod.file());
        // Wave number 2 for instrument 1 here, with default options.
        EXPECT_EQ(conv->instruments[1].waveNumber, 2);
        // The length is counted in words: 2 bytes give 1.
        EXPECT_EQ(conv->instruments[1].samples[0].length, 1u);
        EXPECT_EQ(conv->instruments[1].samples[0].finetune, -16);
        ConverterOptions o;
        o.dowave = 0;
        convert(mod.file(), o);
        EXPECT_EQ(conv->instruments[1].waveNumber, 0);
    }
    {
        // Fifteen samples, no tag: song data at 470, patterns at 600.
        std::vector<std::uint8_t> old(600 + 1024 + 8, 0);
        old[20 + 23] = 4; // sample 0: 8 bytes
        // Offset 470 is the song length, the first byte after 20 + 15 × 30 header bytes, and
        // patterns start after the 128-byte order table plus 2, at 600.
        old[470] = 1;
        ModBuilder cells(1);
        cells.cell(0, 0, 0, 428, 1, 0, 0);
        // Copies the first 1024-byte pattern out of a tagged module built by ModBuilder.
        std::copy(cells.bytes.begin() + 1084, cells.bytes.begin() + 1084 + 1024, old.begin() + 600);
        convert(old);
        // Without a tag the file is read with 15 instruments.
        EXPECT_EQ(conv->instrumentCount, 15);
        EXPECT_EQ(conv->instrumentsUsed, 15) << "with waves, every one of the 15 samples gets one";
        // Its samples' default volume is 0: the note plays at that.
        EXPECT_EQ(row(1, 0, 0, 0), (std::vector<int>{0x41, 1, 0, 0, 0}));
    }
}

TEST(PitchToNote, PeriodsNotesAndKeys) {
    // mode selects what pitch means: mode 0 reads Amiga periods, modes 1 and 2 note numbers;
    // transpose adds semitones, so 49 + 12 lands an octave higher at 0x51, while 1 - 5 stops at
    // the lowest note, 0x01.
    const struct {
        int pitch, mode, transpose, note;
    } cases[] = {
        {428, 0, 0, 0x41}, {56, 0, 0, 0x71}, {1800, 0, 0, 0x21}, {57, 0, 0, 0x6C}, {1712, 0, 0, 0x21},
        {49, 1, 0, 0x41},  {49, 2, 0, 0x41}, {1, 2, 0, 0x01},    {96, 1, 0, 0x7C}, {60, 3, 0, 0x51},
        {49, 2, 12, 0x51}, {1, 2, -5, 0x01}, {49, 7, 0, 0x01},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pitch_to_note(c.pitch, c.mode, c.transpose), c.note) << c.pitch << " mode " << c.mode;
}

TEST_F(Converting, SongHeaderMasterTempoAndGeneratorPlaces) {
    // Each case gives the section count and master tempo expected for a dowave setting at a given
    // XM speed.
    const struct {
        int dowave, speed;
        std::size_t sections;
        int masterBpm;
    } cases[] = {{2, 3, 7, 250}, {1, 0, 6, 125}, {0, 6, 7, 125}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dowave);
        XmBuilder xm(4, 1);
        // Offset 76 of the XM header is the default speed; speed 0 gives the same 125 as speed 6.
        xm.bytes[76] = static_cast<std::uint8_t>(c.speed);
        xm.pattern(1, {0x81, 49, 0x80, 0x80, 0x80});
        ConverterOptions o;
        o.dowave = c.dowave;
        const std::vector<std::uint8_t> song = convert(xm.bytes, o, true);
        SongFileView view(song);
        ASSERT_EQ(view.problem, "");
        ASSERT_EQ(view.sections.size(), c.sections);
        // Only dowave 1 leaves out the WAVE section.
        if (c.dowave != 1) {
            EXPECT_EQ(view.u16(view.find("WAVE")->offset), 0);
        }
        EXPECT_EQ(view.u16(view.find("WAVT")->offset), 0);

        std::size_t at = view.find("MACH")->offset;
        // Five machines: the master and one tracker per channel.
        ASSERT_EQ(view.u16(at), 5);
        at += 2 + 7 + 1 + 12 + 2; // "Master", type, place and data size, attributes
        EXPECT_EQ(view.u16(at), 3003);
        EXPECT_EQ(view.u16(at + 2), c.masterBpm);
        at += 4 + 1 + 2;
        // The four trackers sit 0.8 from the centre: left, up, right, down.
        const float places[4][2] = {{-0.8f, 0.0f}, {0.0f, -0.8f}, {0.8f, 0.0f}, {0.0f, 0.8f}};
        for (int k = 0; k < 4; ++k) {
            // The name is read up to its terminating zero.
            const std::string name(reinterpret_cast<const char*>(song.data() + at));
            EXPECT_EQ(name, "Tracker 0" + std::to_string(k + 1));
            // Skips the name, its terminator and one further byte, then the second string and its
            // terminator.
            at += name.size() + 1 + 1;
            at += std::string(reinterpret_cast<const char*>(song.data() + at)).size() + 1;
            float x, y;
            std::memcpy(&x, song.data() + at, 4);
            std::memcpy(&y, song.data() + at + 4, 4);
            EXPECT_NEAR(x, places[k][0], 1e-6f);
            EXPECT_NEAR(y, places[k][1], 1e-6f);
            at += 8 + 4;
            at += 2 + 15 + 4 + 14 + 4 + 16 + 4; // the three attributes
            EXPECT_EQ(song[at], c.speed) << "Subdiv starts at the module's speed";
            EXPECT_EQ(view.u16(at + 1), 1);
            at += 1 + 2 + 5;
        }
        // The walk over all five machines must end exactly at CONN, confirming every size added
        // above.
        EXPECT_EQ(at, view.find("CONN")->offset);
    }
}
