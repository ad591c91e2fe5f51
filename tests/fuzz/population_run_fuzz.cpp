// A few frames of the real program on a population read from any text, under any settings
// file: whatever the loader accepts must run without a crash, undefined behaviour or a stored
// float that is NaN or infinite.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>

#include "app/main.h"
#include "core/thread_pool.h"
#include "fuzz_support.h"
#include "platform/headless/headless_services.h"
#include "settings/settings_file.h"
#include "sim/spawn.h"
#include "tools/population_json.h"
#include "tools/soak_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::InputFolder folder;
  FuzzedDataProvider in(data, size);
  std::uint8_t record[settings::SettingsFileSize] = {};
  in.ConsumeData(record, sizeof record);
  settings::Settings s = settings::Decode(record, sizeof record);
  s.TailMax = static_cast<std::int16_t>(s.TailMax % 16);
  const int width = in.ConsumeIntegralInRange(1, 200);
  const int height = in.ConsumeIntegralInRange(1, 200);
  const long long frames = in.ConsumeIntegralInRange(1, 8);
  const std::string text = in.ConsumeRemainingBytesAsString();

  std::vector<sim::Particle> population;
  std::vector<bool> hasTrail;
  try {
    population = tools::ParsePopulation(text, hasTrail);
  } catch (const tools::InputError&) {
    return 0;
  }
  if (population.size() > 64) return 0;  // milliseconds per input
  const std::size_t points = sim::TrailLength(s.TailMax);
  for (std::size_t i = 0; i < population.size(); ++i) {
    if (!hasTrail[i]) population[i].Trail.assign(points, sim::TrailPoint{});
    if (population[i].Trail.size() != points) return 0;  // the renderer refuses such a file
  }

  const std::string path = settings::SettingsPath(folder.Path());
  const auto bytes = settings::Encode(s);
  fuzz::WriteBytes(path, bytes.data(), bytes.size());
  platform::HeadlessServices::Options o;
  o.Width = width;
  o.Height = height;
  o.AppPath = folder.Path();
  platform::HeadlessServices rt(o);
  app::MainOptions mo;
  mo.SettingsPath = path;
  // One set of threads for every input, as a host that runs the program again and again keeps:
  // starting one for each input would cost more than most inputs' runs.
  static core::ThreadPool workers(core::ThreadsForProcessors(0));
  mo.Workers = &workers;
  long long seen = 0;
  // As the offscreen renderer does: the file's particles replace the spawned population.
  mo.AfterSpawn = [&](app::RunState& st) {
    float total = 0;
    for (const sim::Particle& p : population) total = total + p.Mass;
    st.W.Particles = population;
    st.W.S.ParticleMax = static_cast<std::int16_t>(static_cast<int>(population.size()) - 1);
    st.W.TotalMass = total;
  };
  mo.AfterFrame = [&](app::RunState& st, render::Canvas& window) {
    if (auto bad = tools::FirstNonFinite(st, window)) {
      fuzz::Require(false, *bad + " after frame " + std::to_string(seen + 1));
    }
    if (++seen >= frames) rt.End(0);
  };
  try {
    app::Main(rt, mo);
  } catch (const platform::ProgramEnded&) {
  }
  return 0;
}
