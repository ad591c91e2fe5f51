// The dialog's text-to-number conversion and its Save on any text in the four boxes and any
// state of the check boxes and the option group: the conversion accepts exactly its grammar and
// gives the value the C library reads; a save either writes a record that the dialog shows
// and saves again unchanged, or reports a box and leaves the file and the settings alone.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdlib>
#include <regex>

#include "fuzz_support.h"
#include "settings/dialog.h"
#include "settings/settings_file.h"

namespace {

// The grammar, written independently of the parser: blanks, an optional sign, digits with an
// optional fraction (or a fraction alone), blanks.
bool InGrammar(const std::string& text) {
  static const std::regex grammar(R"(^[ \t]*[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)[ \t]*$)");
  return std::regex_match(text, grammar);
}

void CheckParse(const std::string& text) {
  const std::optional<double> value = settings::ParseNumber(text);
  fuzz::Require(value.has_value() == InGrammar(text), "ParseNumber accepted or refused \"" + text + "\" against its grammar");
  if (!value) return;
  // strtod reads the same numbers (the fuzzer runs in the "C" locale); where it leaves the
  // normal range the parser has its own rule (infinity above, 0 below), checked by the tests.
  const double expected = std::strtod(text.c_str(), nullptr);
  if (std::isnormal(expected) || expected == 0) {
    fuzz::Require(*value == expected, "ParseNumber(\"" + text + "\") differs from strtod");
  }
}

settings::Settings SettingsFrom(FuzzedDataProvider& in) {
  settings::Settings s;
  for (std::int16_t* field : {&s.ParticleMax, &s.TailMax, &s.WrapScreen, &s.Collisions, &s.Bounce,
                              &s.TailTrail, &s.CenterCamera, &s.StretchToFit, &s.CollisionPhases,
                              &s.GravityPhases, &s.LineUp}) {
    *field = in.ConsumeIntegral<std::int16_t>();
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::InputFolder folder;
  FuzzedDataProvider in(data, size);
  const std::string path = settings::SettingsPath(folder.Path());

  // Any stored record opens, and saving it untouched keeps every count and phase; flags come
  // back as -1 or 0 (Line Up as its check box's 0, 1 or 2).
  const settings::Settings stored = SettingsFrom(in);
  settings::DialogModel opened;
  settings::Form_Load(opened, stored);
  const settings::Converted again = settings::ConvertControls(opened);
  fuzz::Require(again.Values.has_value(), "a stored record could not be saved back unchanged");
  const settings::Settings& kept = *again.Values;
  fuzz::Require(kept.ParticleMax == stored.ParticleMax && kept.TailMax == stored.TailMax &&
                    kept.CollisionPhases == stored.CollisionPhases && kept.GravityPhases == stored.GravityPhases,
                "opening and saving changed a count or a phase");
  for (std::int16_t flag : {kept.WrapScreen, kept.Collisions, kept.Bounce, kept.TailTrail, kept.CenterCamera,
                            kept.StretchToFit}) {
    fuzz::Require(flag == -1 || flag == 0, "a saved flag is neither -1 nor 0");
  }
  fuzz::Require(kept.LineUp >= 0 && kept.LineUp <= 2, "Line Up saved outside its check box's values");

  // What a user can type and click: any text in the boxes, check boxes 0, 1 or 2, one option.
  settings::DialogModel model;
  model.txtNP = in.ConsumeRandomLengthString(40);
  model.txtLT = in.ConsumeRandomLengthString(40);
  model.txtPhC = in.ConsumeRandomLengthString(40);
  model.txtPhG = in.ConsumeRandomLengthString(40);
  for (const std::string* box : {&model.txtNP, &model.txtLT, &model.txtPhC, &model.txtPhG}) CheckParse(*box);
  model.Check1 = in.ConsumeIntegralInRange(0, 2);
  model.Check2 = in.ConsumeIntegralInRange(0, 2);
  model.Check3 = in.ConsumeIntegralInRange(0, 2);
  model.SetOption(in.ConsumeIntegralInRange(0, 4), true);

  const settings::Settings before = SettingsFrom(in);
  const auto recordBefore = settings::Encode(before);
  fuzz::WriteBytes(path, recordBefore.data(), recordBefore.size());
  settings::Settings globals = before;
  const std::optional<settings::SaveError> error = settings::SaveSettings(model, globals, path);
  const fuzz::Bytes file = fuzz::ReadBytes(path);
  if (error) {
    fuzz::Require(!error->Box.empty(), "a failed conversion did not name its box");
    fuzz::Require(globals == before, "a failed save changed the settings");
    fuzz::Require(file == fuzz::Bytes(recordBefore.begin(), recordBefore.end()), "a failed save changed the file");
    return 0;
  }
  settings::Settings back;
  fuzz::Require(!settings::LoadSettings(path, back) && back == globals, "the saved settings did not load back");
  // The dialog shows what it saved, and saving that again changes nothing.
  settings::DialogModel reopened;
  settings::Form_Load(reopened, back);
  const settings::Converted resaved = settings::ConvertControls(reopened);
  fuzz::Require(resaved.Values && *resaved.Values == back, "reopening and saving changed the settings");
  return 0;
}
