#pragma once

#include "platform/accessibility.h"
#include "platform/process_paths.h"
#include "platform/running_applications.h"
#include "platform/script_runner.h"
#include "platform/simulated_core_audio.h"

namespace runner::testing_support {

// The simulated platform services that the host's audio, window and script
// sources share: per-process audio, executable paths and bundles, running
// applications, Accessibility windows and scripts.
struct SimulatedDesktopServices {
  platform::SimulatedCoreAudio audio;
  platform::SimulatedProcessPaths paths;
  platform::SimulatedBundleIdentifiers bundles;
  platform::SimulatedRunningApplications applications;
  platform::SimulatedAccessibility accessibility;
  platform::SimulatedScriptRunner scripts;
};

}  // namespace runner::testing_support
