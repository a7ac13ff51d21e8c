#pragma once

#include "platform/applications/accessibility.h"
#include "platform/processes/process_paths.h"
#include "platform/applications/running_applications.h"
#include "platform/applications/script_runner.h"
#include "platform/audio/simulated_core_audio.h"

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
