// A short headless run of the real program from any 22-byte settings file, seed, window size,
// clock and change to the file between runs: no crash, no hang, no undefined behaviour, and no
// stored float NaN or infinite after any spawn or frame. The counts are bounded (highest index
// within -63..63) so that an input runs in milliseconds; every other field keeps its 16 bits.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>

#include "core/thread_pool.h"
#include "fuzz_support.h"
#include "settings/settings_file.h"
#include "tools/soak_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One set of threads for every input, as a host that runs the program again and again keeps:
  // starting one for each input would cost more than most inputs' runs.
  static core::ThreadPool workers(core::ThreadsForProcessors(0));
  const fuzz::InputFolder folder;
  FuzzedDataProvider in(data, size);
  std::uint8_t record[settings::SettingsFileSize] = {};
  in.ConsumeData(record, sizeof record);
  tools::SoakCase c;
  c.S = settings::Decode(record, sizeof record);
  // The remainder keeps the sign, so negative counts are tried as often as positive ones.
  c.S.ParticleMax = static_cast<std::int16_t>(c.S.ParticleMax % 64);
  c.S.TailMax = static_cast<std::int16_t>(c.S.TailMax % 64);
  c.Seed = in.ConsumeIntegral<std::uint64_t>();
  c.Width = in.ConsumeIntegralInRange(1, 400);
  c.Height = in.ConsumeIntegralInRange(1, 300);
  c.StartTime = in.ConsumeFloatingPointInRange(0.0, 86399.999);
  c.Frames = in.ConsumeIntegralInRange(1, 12);
  // Now and then a run long enough to end (500 frames of brightening) and restart, which reads
  // the settings file again after the change below; smaller, so it still takes milliseconds.
  if (in.ConsumeIntegralInRange(0, 15) == 0) {
    c.Frames = in.ConsumeIntegralInRange(501, 520);
    c.S.ParticleMax = static_cast<std::int16_t>(c.S.ParticleMax % 8);
    c.S.TailMax = static_cast<std::int16_t>(c.S.TailMax % 8);
    c.Width = c.Width % 64 + 1;
    c.Height = c.Height % 48 + 1;
  }
  c.Change = static_cast<tools::FileChange>(in.ConsumeIntegralInRange(0, 4));
  c.ChangeSeed = in.ConsumeIntegral<std::uint64_t>();

  const tools::SoakResult r = tools::RunSoakCase(c, folder.Path(), workers);
  // A file rewritten between runs may ask for more than the case's memory: the next start
  // refuses it with a message, which is the sound end.
  const bool rewritten = c.Change == tools::FileChange::Rewrite || c.Change == tools::FileChange::Truncate ||
                         c.Change == tools::FileChange::Lengthen;
  const bool refused = r.Status == 1 && r.Runs >= 1 && rewritten && !r.Messages.empty() &&
                       r.Messages.back().find("Not enough memory") == 0;
  if (r.Poisoned || (r.Status != 0 && !refused)) {
    std::fprintf(stderr, "ParticleMax %d TailMax %d size %dx%d frames %lld change %d: %lld frames, %d runs\n",
                 c.S.ParticleMax, c.S.TailMax, c.Width, c.Height, c.Frames, static_cast<int>(c.Change), r.Frames, r.Runs);
    for (const std::string& m : r.Messages) std::fprintf(stderr, "message: %s\n", m.c_str());
  }
  fuzz::Require(!r.Poisoned, r.Poisoned.value_or(""));
  fuzz::Require(r.Status == 0 || refused, "the run ended with status " + std::to_string(r.Status));
  return 0;
}
