// A broker message as the fleet view takes it: the topic up to the first line end, the
// payload after it. Whatever comes, the table takes it or leaves it, and the screen draws it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fleet/fleet_screen.h"
#include "fleet/fleet_table.h"
#include "fleet/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t end = in.find('\n');
  const std::string_view topic = end == std::string_view::npos ? std::string_view("r/x/report")
                                                               : in.substr(0, end);
  const std::string_view payload = end == std::string_view::npos ? in : in.substr(end + 1);
  fleet::ParseJson(payload);
  fleet::FleetTable table;
  table.root = "r";
  fleet::TakeMessage(table, topic, payload, 0);
  fleet::TableCursor cursor;
  const auto rows = fleet::SortedRows(table, 0);
  fleet::DrawFleet({true, "mqtt://h:1/r", "", ""}, rows, cursor, 20000);
  return 0;
}
