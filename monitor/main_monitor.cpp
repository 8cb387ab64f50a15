#include "monitor/core/settings.h"

int main(int argc, char** argv) {
  mon::ApplyStartOptions(mon::GetSettings(), argc, argv);
  return 0;
}
