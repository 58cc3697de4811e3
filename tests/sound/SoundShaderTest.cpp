// Sound shader declarations parsed by the real declaration manager, their samples from the
// sample cache.

#include "sound/SoundShader.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/sound/SoundTest.h"

namespace {
class SoundShader : public zxSoundTest {};
} // namespace

TEST_F(SoundShader, KeywordsFillTheParameters) {
	// The declaration text and the sample files have to be in place before Start and FindSound
	// read them. The text writes one path as sound\Two.OGG although the file is given as
	// sound/two.ogg, so both the slash and the letter case have to be evened out on the way.
	zxRunningDecls decls(
		{ { "sound/a.sndshd",
			"full {\n description \"a door\"\n minDistance 2\n maxDistance 30.5\n volume -6\n leadinVolume 3\n"
			" mask_left mask_backleft mask_lfe\n soundClass sc_music\n looping NOREVERB no_dups omniwhenclose\n"
			" plain ordered onDemand jawflap noportalflow reverb 1, 2\n bleep this whole line is skipped.wav\n"
			" leadin sound/in.wav\n sound/one.wav\n sound\\Two.OGG\n altSound plain\n}\n"
			"plain { sound/one.wav }\n" },
		  { "sound/in.wav", ReadFixture("tone440.wav") },
		  { "sound/one.wav", ReadFixture("pcm_mono_22050.wav") },
		  { "sound/two.ogg", ReadFixture("ogg_mono_1s.ogg") } });
	Start();
	const zxSoundShader *s = declManager->FindSound("full");
	ASSERT_NE(s, nullptr);
	EXPECT_STREQ(s->GetDescription(), "a door");
	EXPECT_EQ(s->GetMinDistance(), 2.0f);
	EXPECT_EQ(s->GetMaxDistance(), 30.5f);
	EXPECT_EQ(s->GetVolume(), -6.0f);
	EXPECT_EQ(s->leadinVolume, 3.0f);
	// The mask keywords add up instead of replacing one another: 1 | 16 | 8 is 25.
	EXPECT_EQ(s->speakerMask, 1 | 16 | 8);
	EXPECT_EQ(s->GetParms()->soundClass, SOUNDCLASS_MUSIC);
	// The whole value is compared, so plain, ordered, onDemand, jawflap, noportalflow and reverb
	// must not set a flag here. NOREVERB also shows that keywords match in any letter case.
	EXPECT_EQ(s->GetParms()->soundShaderFlags, SSF_LOOPING | SSF_NOREVERB | SSF_NO_DUPS | SSF_OMNI_WHEN_CLOSE);
	EXPECT_EQ(s->GetParms()->subIndex, -1);
	// Three, because the bleep line is dropped to its end, including the word that ends in .wav.
	// The lead-in takes index 0 and the ordinary samples follow in the order of the text.
	ASSERT_EQ(s->GetNumSounds(), 3);
	EXPECT_STREQ(s->GetSound(0), "sound/in.wav");
	EXPECT_STREQ(s->GetSound(1), "sound/one.wav");
	EXPECT_STREQ(s->GetSound(2), "sound/two.ogg");
	// One past the end and below zero both give an empty string rather than null, so callers can
	// print the result without a check.
	EXPECT_STREQ(s->GetSound(3), "");
	EXPECT_STREQ(s->GetSound(-1), "");
	EXPECT_FALSE(s->HasDefaultSound());
	EXPECT_EQ(s->GetAltSound(), declManager->FindSound("plain"));
	// The plain shader's sample is the full one's: the cache holds each file once.
	EXPECT_EQ(declManager->FindSound("plain")->entries[0], s->entries[0]);

	// Empties the captured output, so that the searches below see the listing and nothing from the
	// start-up or the parse.
	Clear();
	s->List();
	EXPECT_NE(Printed().find(": full\n      description: a door\n      "), std::string::npos) << Printed();
	// 1002 rather than 1000 fits a division by 44 samples a millisecond: 44100 / 44 is 1002.
	EXPECT_NE(Printed().find("   1002ms   86Kb sound/in.wav (LEADIN)\n"), std::string::npos) << Printed();
	EXPECT_NE(Printed().find("    100ms    4Kb sound/one.wav\n"), std::string::npos) << Printed();
}

TEST_F(SoundShader, TheEdgesOfParsing) {
	// None of these six files is handed to the declarations below, so the counts show that a name
	// is kept whether or not its file exists.
	const std::string six = "a.wav b.wav c.wav d.wav e.wav f.wav ";
	const struct {
		const char *what;
		std::string body;
		// The value of s_maxSoundsPerShader; "0" lifts the limit. With "3" the six names are cut
		// to 3, minSamples 5 raises that to 5, and minSamples 50 keeps all 6 because there are no
		// more names to take.
		const char *perShader;
		const char *lang;
		int sounds; // -1: the parse fails and the shader is the default
		// Checked from index 0 for as many names as are given, so an empty list leaves the names
		// unchecked.
		std::vector<std::string> names;
		// Zero when a case leaves it out. Without a number shakes counts as 1.0 and the word after
		// it is still read as a keyword, which is why "shakes looping" also sets SSF_LOOPING.
		float shakes;
		int flags;
		// Null when a case does not look at the printed text.
		const char *warning;
		bool unclosed; // the text ends without "}"
	} cases[] = {
		{ "a per-shader limit", six, "3", "english", 3, { "a.wav", "b.wav", "c.wav" } },
		{ "minSamples above it", "minSamples 5 " + six, "3", "english", 5 },
		{ "minSamples at most 32", "minSamples 50 " + six, "3", "english", 6 },
		{ "no limit", six, "0", "english", 6 },
		{ "shakes without a number", "shakes looping a.wav", "0", "english", 1, {}, 1.0f, SSF_LOOPING },
		{ "shakes with one", "shakes 0.25 a.wav", "0", "english", 1, {}, 0.25f },
		{ "a subtitle line is no sample", "subtitles_test.wav 1.5 \"hello\"\n a.wav", "0", "english", 1, { "a.wav" } },
		{ "a class out of range", "soundClass 7 a.wav", "0", "english", -1, {}, 0, 0, "SoundClass out of range" },
		{ "an unknown keyword", "a.wav wobble", "0", "english", -1, {}, 0, 0, "unknown token 'wobble'" },
		{ "reverb without its comma", "reverb 1 2 a.wav", "0", "english", -1 },
		{ "a lead-in without a name", "leadin", "0", "english", -1, {}, 0, 0, "Expected sound after leadin", true },
		{ "no closing brace", "a.wav", "0", "english", -1, {}, 0, 0, nullptr, true },
		{ "a voice in the language's folder", "sound/VO/Intro.wav", "0", "french", 1, { "sound/vo/french/intro.wav" } },
		{ "or its ogg", "sound/VO/Other.wav", "0", "french", 1, { "sound/vo/french/other.ogg" } },
		{ "or the name as given", "sound/VO/None.wav", "0", "french", 1, { "sound/vo/none.wav" } },
		{ "english stays", "sound/VO/Intro.wav", "0", "english", 1, { "sound/vo/intro.wav" } },
	};
	int n = 0;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		const std::string name = "case" + std::to_string(n++);
		zxRunningDecls decls({ { "sound/t.sndshd", name + " {\n" + c.body + (c.unclosed ? "\n" : "\n}\n") },
							   { "sound/vo/french/intro.wav", ReadFixture("tone440.wav") },
							   { "sound/vo/french/other.ogg", ReadFixture("ogg_mono_1s.ogg") } });
		Set("s_maxSoundsPerShader", c.perShader);
		Set("sys_lang", c.lang);
		Start();
		// FindSound is what parses the shader, so clearing just before it leaves the parse's own
		// warnings in Printed.
		Clear();
		const zxSoundShader *s = declManager->FindSound(name.c_str());
		ASSERT_NE(s, nullptr);
		if (c.sounds < 0) {
			// A failed parse drops whatever was read before the error: "a.wav wobble" ends with
			// one sound, _default.wav, and not with a.wav.
			ASSERT_EQ(s->GetNumSounds(), 1) << Printed();
			EXPECT_STREQ(s->GetSound(0), "_default.wav");
			EXPECT_TRUE(s->HasDefaultSound());
		} else {
			EXPECT_EQ(s->GetNumSounds(), c.sounds) << Printed();
			EXPECT_EQ(s->GetParms()->shakes, c.shakes);
			EXPECT_EQ(s->GetParms()->soundShaderFlags, c.flags);
		}
		for (size_t i = 0; i < c.names.size(); i++) {
			EXPECT_STREQ(s->GetSound(static_cast<int>(i)), c.names[i].c_str());
		}
		if (c.warning) {
			EXPECT_NE(Printed().find(c.warning), std::string::npos) << Printed();
		}
		// Each case starts the sound system anew, so it is shut down here while this case's
		// declarations still exist.
		soundSystemLocal.Shutdown();
	}
}

TEST_F(SoundShader, ShakesWithOggWarnOncePerOggSample) {
	zxRunningDecls decls({ { "sound/s.sndshd", "shaking { shakes 0.5 sound/a.ogg sound/b.wav leadin sound/c.ogg }\n"
											   "still { sound/a.ogg }\n" },
						   { "sound/a.ogg", ReadFixture("ogg_mono_1s.ogg") },
						   { "sound/b.wav", ReadFixture("tone440.wav") },
						   { "sound/c.ogg", ReadFixture("ogg_mono_1s.ogg") } });
	Start();
	Clear();
	const zxSoundShader *shaking = declManager->FindSound("shaking");
	const std::string out = Printed();
	const std::string a = "sound shader 'shaking' has shakes and uses OGG file 'sound/a.ogg'";
	const std::string c = "sound shader 'shaking' has shakes and uses OGG file 'sound/c.ogg'";
	// This has to come before the next check: if the warning were missing, find and rfind would
	// both return npos and count as equal.
	EXPECT_NE(out.find(a), std::string::npos) << out;
	EXPECT_EQ(out.find(a), out.rfind(a));
	// Lead-ins first.
	EXPECT_LT(out.find(c), out.find(a));
	// The warning puts the file name in quotes, so the closing quote ties the search to that text.
	// A WAV file in a shaking shader draws no warning.
	EXPECT_EQ(out.find("sound/b.wav'"), std::string::npos);
	EXPECT_TRUE(shaking->CheckShakesAndOgg());
	Clear();
	declManager->FindSound("still");
	// The same a.ogg without shakes is fine: the warning depends on the shader, not on the sample.
	EXPECT_EQ(Printed().find("has shakes"), std::string::npos);
}

TEST_F(SoundShader, AnUndeclaredNameIsItsOwnFile) {
	zxRunningDecls decls({ { "sound/door.wav", ReadFixture("tone440.wav") } });
	Start();
	// With no declaration of that name, the name itself with .wav added becomes the first sound.
	const zxSoundShader *s = declManager->FindSound("sound/door");
	ASSERT_NE(s, nullptr);
	EXPECT_STREQ(s->GetSound(0), "sound/door.wav");
	EXPECT_FALSE(s->HasDefaultSound());
	EXPECT_STREQ(s->DefaultDefinition(), "{\n\t_default.wav\n}");
}
