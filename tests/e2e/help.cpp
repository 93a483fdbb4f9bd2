// The help pages in scripted sessions: paging with one and with five pages,
// the counter, the right button on the help bar, the keyboard, the view kept
// across a visit, legend swatches, and a help file that is missing or read-only.
#include <sys/stat.h>

#include <filesystem>

#include "session.h"

namespace {

// A help source of `pages` pages whose first line names the page.
std::string help_source(int pages) {
  std::string s;
  for (int p = 1; p <= pages; ++p) {
    if (p > 1) s += "\f\n";
    s += "This is help page " + std::to_string(p) + "\n\nof " + std::to_string(pages) + "\n";
  }
  return s;
}

network_description help_network() {
  network_description net = session_network();
  net.copy_help_file = false;
  return net;
}

// A session whose directory holds a help file of `pages` pages.
struct help_session {
  session s;
  help_session(int pages, const std::string& script, const std::vector<std::string>& options = {})
      : s(prepare(pages, script), options, help_network()) {}
  static std::string prepare(int pages, const std::string& script) {
    std::string dir = make_test_dir();
    write_file(dir + "/help.txt", help_source(pages));
    run_result r = run_program(QUORVEL_HELP_BIN, {"help.txt", "hlpidx.dat"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    return script;
  }
  std::string page_line(const std::string& snap) const { return screen_text(s.snap(snap), 4, 2, 20); }
  std::string counter(const std::string& snap) const { return screen_text(s.snap(snap), 1, 50, 12); }
};

std::string open_help() { return click_cell(clear_cell, "right") + "wait 5\n"; }
std::string press(int button, const std::string& snap) {
  return click_cell(button) + "wait 5\nsnap " + snap + "\n";
}
enum help_button { pgdn, pgup, first, last, help_quit };

TEST(HelpSession, FivePages) {
  std::string script = mouse_start() + open_help() + "snap p1.png\n";
  script += press(pgdn, "p2.png") + press(pgdn, "p3.png") + press(pgdn, "p4.png") + press(last, "p5.png");
  script +=
      press(pgdn, "p5b.png") + press(first, "p1b.png") + press(pgup, "p1c.png") + press(last, "p5c.png");
  script += press(pgup, "p4b.png") + press(first, "p1d.png") + press(first, "p1e.png");
  // The right button over " PgUp  " only draws the bar again; over " Quit  " it closes.
  script += press(pgdn, "p2b.png") + click_cell(pgup, "right") + "wait 5\nsnap right.png\n";
  script += click_cell(help_quit, "right") + "wait 5\nsnap closed.png\n" + mouse_quit();
  help_session h(5, script);
  ASSERT_EQ(h.s.result.status, 0) << h.s.result.err;

  struct expected {
    const char* snap;
    int page;
  };
  for (const expected& e : {expected{"p1.png", 1},
                            {"p2.png", 2},
                            {"p3.png", 3},
                            {"p4.png", 4},
                            {"p5.png", 5},
                            {"p5b.png", 5},
                            {"p1b.png", 1},
                            {"p1c.png", 1},
                            {"p5c.png", 5},
                            {"p4b.png", 4},
                            {"p1d.png", 1},
                            {"p1e.png", 1},
                            {"p2b.png", 2},
                            {"right.png", 2}}) {
    EXPECT_EQ(h.page_line(e.snap), " This is help page " + std::to_string(e.page)) << e.snap;
    char counter[20];
    std::snprintf(counter, sizeof counter, " Page %2d/ 5 ", e.page);
    EXPECT_EQ(h.counter(e.snap), counter) << e.snap;
  }
  indexed_png p1 = h.s.snap("p1.png");
  EXPECT_EQ(screen_text(p1, 1, 8, 28), " PgUp   First  Last   Quit  ");
  EXPECT_EQ(screen_text(p1, 6, 2, 5), " of 5");
  // A press that does not change the page draws nothing on it.
  EXPECT_TRUE(same_rows(h.s.snap("p5.png"), h.s.snap("p5b.png"), 16, 479));
  EXPECT_TRUE(same_rows(h.s.snap("p1b.png"), h.s.snap("p1c.png"), 16, 479));
  EXPECT_TRUE(same_rows(h.s.snap("p1d.png"), h.s.snap("p1e.png"), 16, 479));
  // After the help the map is drawn again and the pointer is on " Place ".
  indexed_png closed = h.s.snap("closed.png");
  EXPECT_EQ(screen_text(closed, 1, 1, 7), " Clear ");
  EXPECT_EQ(highlighted_cells(closed), std::vector<int>{place_cell});
}

TEST(HelpSession, OnePage) {
  std::string script = mouse_start() + open_help() + "snap p1.png\n";
  script += press(pgdn, "a.png") + press(pgup, "b.png") + press(first, "c.png") + press(last, "d.png");
  script += press(help_quit, "closed.png") + mouse_quit();
  help_session h(1, script);
  ASSERT_EQ(h.s.result.status, 0) << h.s.result.err;
  indexed_png p1 = h.s.snap("p1.png");
  for (const char* snap : {"p1.png", "a.png", "b.png", "c.png", "d.png"}) {
    EXPECT_EQ(h.counter(snap), " Page  1/ 1 ") << snap;
    EXPECT_EQ(h.page_line(snap), " This is help page 1") << snap;
    EXPECT_TRUE(same_rows(p1, h.s.snap(snap), 16, 479)) << snap;
  }
}

// Without a mouse: Left and Right move the highlight and wrap, every cycle
// starts on " PgDn  ", Enter presses the highlighted button, Esc over
// another button draws the bar again.
TEST(HelpSession, Keyboard) {
  std::string script = keyboard_start();
  script += "key Esc\nwait 20\nsnap p1.png\n";
  script += "key Enter\nwait 10\nsnap p2.png\n";  // PgDn
  script +=
      "key Right\nwait 8\nkey Right\nwait 8\nkey Right\nwait 8\nsnap on-last.png\nkey Enter\nwait 10\nsnap "
      "p5.png\n";
  script += "key Right\nwait 8\nkey Right\nwait 8\nsnap on-first.png\nkey Enter\nwait 10\nsnap p1b.png\n";
  script += "key Esc\nwait 20\nsnap esc.png\n";
  script += "key Left\nwait 8\nkey Enter\nwait 20\nsnap closed.png\n";
  script += "key Left\nwait 8\nkey Enter\nwait 30\n";
  help_session h(5, script, {"--no-mouse"});
  ASSERT_EQ(h.s.result.status, 0) << h.s.result.err;
  EXPECT_EQ(h.page_line("p1.png"), " This is help page 1");
  EXPECT_EQ(h.page_line("p2.png"), " This is help page 2");
  EXPECT_EQ(highlighted_cells(h.s.snap("on-last.png")), std::vector<int>{last});
  EXPECT_EQ(h.page_line("p5.png"), " This is help page 5");
  // From " PgDn  " two steps Right reach " First ": every cycle starts on " PgDn  ".
  EXPECT_EQ(highlighted_cells(h.s.snap("on-first.png")), std::vector<int>{first});
  EXPECT_EQ(h.page_line("p1b.png"), " This is help page 1");
  EXPECT_EQ(h.page_line("esc.png"), " This is help page 1");
  EXPECT_EQ(screen_text(h.s.snap("esc.png"), 1, 8, 28), " PgUp   First  Last   Quit  ");
  EXPECT_EQ(screen_text(h.s.snap("closed.png"), 1, 8, 7), "Shrink ");
}

// Going into the help and back leaves the view as it was, pixel for pixel,
// whatever zoom or shrink set it: ten visits after a Zoom, ten after a Shrink.
TEST(HelpSession, KeepsTheView) {
  const std::string rest =
      "move " + std::to_string(cell_x(clear_cell)) + " " + std::to_string(bar_y) + "\nwait 5\n";
  auto visits = [&](const std::string& tag) {
    std::string s = rest + "snap " + tag + "0.png\n";
    for (int i = 1; i <= 10; ++i)
      s += open_help() + click_cell(help_quit) + "wait 5\n" + rest + "snap " + tag + std::to_string(i) +
           ".png\n";
    return s;
  };
  std::string script =
      mouse_start() + click_cell(zoom_cell) +
      "move 200 150\nwait 3\nclick left\nwait 3\nmove 420 330\nwait 3\nclick left\nwait 10\n";
  script += visits("zoom") + click_cell(shrink_cell) + visits("shrink") + mouse_quit();
  session s(script);
  ASSERT_EQ(s.result.status, 0) << s.result.err;
  for (const char* tag : {"zoom", "shrink"}) {
    const indexed_png before = s.snap(std::string(tag) + "0.png");
    for (int i = 1; i <= 10; ++i)
      EXPECT_TRUE(same_pixels(before, s.snap(tag + std::to_string(i) + ".png"))) << tag << " visit " << i;
  }
  // The Shrink did change the view.
  EXPECT_FALSE(same_rows(s.snap("zoom0.png"), s.snap("shrink0.png"), 16, 479));
}

// A legend's "[#NN]" shows a box in colour entry NN of the network loaded,
// outlined in the text's colour, over the token's first four cells; the
// fifth is blank. On a two-colour screen a box of colour 0 is hatched.
TEST(HelpSession, LegendSwatches) {
  // Line 3 of the page (text row 6): tokens at columns 5, 19 and 32.
  const std::string source = "Legend\n\n  [#05] primary [#22] closed [#18] route\n";
  struct swatch {
    int column, entry;
  };
  const swatch swatches[] = {{5, 5}, {19, 22}, {32, 18}};
  for (const char* adapter : {"vga", "mcga"}) {
    SCOPED_TRACE(adapter);
    const std::string dir = make_test_dir(std::string("legend-") + adapter);
    write_file(dir + "/help.txt", source);
    ASSERT_EQ(run_program(QUORVEL_HELP_BIN, {"help.txt", "hlpidx.dat"}, dir).status, 0);
    network_description net = help_network();
    net.colours[5 - 1] = 10;
    net.colours[22 - 1] = 12;
    net.colours[18 - 1] = 13;
    write_network(dir, net);
    const network_description colour_net = net;
    // What a two-colour screen reads: entry 5 white, 22 and 18 black.
    net.parameter_name = "netBW.QVL";
    net.base = "NETBW";
    for (uint16_t& c : net.colours) c = c != 0 ? 1 : 0;
    net.colours[22 - 1] = net.colours[18 - 1] = 0;
    write_network(dir, net);
    write_file(dir + "/session.txt",
               mouse_start() + open_help() + "snap legend.png\n" + click_cell(help_quit) + mouse_quit());
    run_result r = run_program(
        QUORVEL_BIN, {"--headless", "--adapter", adapter, "--script", "session.txt", "net.qvl"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    indexed_png p;
    ASSERT_TRUE(read_indexed_png(dir + "/legend.png", &p));
    const bool two = std::string(adapter) == "mcga";
    EXPECT_EQ(screen_text(p, 6, 11, 8), "primary ");
    for (const swatch& w : swatches) {
      SCOPED_TRACE(w.entry);
      const int x1 = (w.column - 1) * 8 + 1, x2 = (w.column + 3) * 8 - 2, y1 = 5 * 16 + 3, y2 = 6 * 16 - 4;
      const int text = two ? 1 : 7, colour = two ? (w.entry == 5 ? 1 : 0) : colour_net.colours[w.entry - 1];
      EXPECT_EQ(count_colour(p, x1, y1, x2, y1, text), x2 - x1 + 1);  // the outline
      EXPECT_EQ(count_colour(p, x1, y2, x2, y2, text), x2 - x1 + 1);
      EXPECT_EQ(count_colour(p, x1, y1, x1, y2, text), y2 - y1 + 1);
      const int inside = (x2 - x1 - 1) * (y2 - y1 - 1);
      const int filled = count_colour(p, x1 + 1, y1 + 1, x2 - 1, y2 - 1, colour);
      if (two && colour == 0) {
        EXPECT_GT(filled, inside / 2);  // hatched: one pixel in three white
        EXPECT_LT(filled, inside);
      } else {
        EXPECT_EQ(filled, inside);
      }
      EXPECT_EQ(screen_text(p, 6, w.column + 4, 1), " ");  // the token's "]"
    }
  }
}

TEST(HelpSession, MissingHelpFileEndsWithTheMessage) {
  std::string script = std::string(mouse_start()) + open_help() + "key Enter\n";
  session s(script, {}, help_network());
  EXPECT_EQ(s.result.status, 1);
  EXPECT_NE(s.result.err.find("Unable to open file hlpidx.dat"), std::string::npos) << s.result.err;
}

// The help file is only read: a read-only install works.
TEST(HelpSession, ReadOnlyHelpFile) {
  std::string script =
      mouse_start() + open_help() + "snap p1.png\n" + press(help_quit, "closed.png") + mouse_quit();
  std::string dir = make_test_dir();
  write_file(dir + "/help.txt", help_source(2));
  ASSERT_EQ(run_program(QUORVEL_HELP_BIN, {"help.txt", "hlpidx.dat"}, dir).status, 0);
  ::chmod((dir + "/hlpidx.dat").c_str(), 0444);
  session s(script, {}, help_network());
  ASSERT_EQ(s.result.status, 0) << s.result.err;
  EXPECT_EQ(screen_text(s.snap("p1.png"), 4, 2, 20), " This is help page 1");
}

}  // namespace
