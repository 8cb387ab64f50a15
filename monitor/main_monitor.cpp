#include "monitor/core/settings.h"
#include "toolkit/markup_dialog.h"

int main(int argc, char** argv) {
  tk::InitMarkup();
  mon::Settings& settings = mon::GetSettings();
  mon::ApplyStartOptions(settings, argc, argv);
  mon::ShareSettingsWithToolkit(settings);
  return 0;
}
