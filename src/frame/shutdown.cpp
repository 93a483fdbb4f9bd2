// The end of a normal run: the text mode back, files and arrays released,
// the exit notice.
#include <cstdio>

#include "frame/program.h"
#include "network/network.h"
#include "platform/graphics.h"
#include "platform/platform.h"

// Ends a normal run with status 0 for two callers: planner_main calls shutdown_program once
// menu_loop returns, and registers it beforehand as the window's close action. The screen is back
// in its default mode before the notice is printed to stdout.
void print_exit_notice(FILE* out) {
  static const char* const notice[] = {
      "   Quorvel levert reistijd- en afstandsmodules voor de volgende systemen:",
      "",
      "                - Quorvel, deze routeplanner",
      "                - Quorvel Vracht, routes en ritten voor het vrachtverkeer",
      "                - Quorvel Bezorg, ritplanning voor bezorgdiensten",
      "                - Quorvel Stad, routes door de straten van de stad",
      "                - routeplanningsprogrammatuur op maat",
      "",
      "   De modules zijn er voor:",
      "                - Nederland",
      "                - België en Luxemburg",
      "                - Duitsland",
      "                - Frankrijk",
      "                - Groot-Brittannië en Ierland",
      "                - Zwitserland en Oostenrijk",
      "                - Denemarken en Scandinavië",
      "",
      "   Op verzoek maken wij zulke modules voor elk gebied, van zeer grof",
      "   tot fijnmazig:",
      "",
      "                - Europa",
      "                - ieder Europees land",
      "                - iedere Europese stad",
  };
  // Stops the build unless the table has 23 entries, blank lines included, so adding or dropping a
  // line means changing the number.
  static_assert(sizeof notice / sizeof notice[0] == 23);
  for (const char* line : notice) std::fprintf(out, "%s\n", line);
  // Empties the stream's buffer, as program_exit follows directly in shutdown_program.
  std::fflush(out);
}

[[noreturn]] void shutdown_program() {
  gfx_text_cursor_on();
  gfx_set_video_mode(GFX_DEFAULT_MODE);
  if (places_file != nullptr) {
    std::fclose(places_file);
    // Once cleared, the nullptr test above cannot lead to a second fclose.
    places_file = nullptr;
  }
  free_work_arrays();
  print_exit_notice(stdout);
  program_exit(0);
}
