// The Change Rates screen, reached from the main menu (Down, Down, Enter).
#include "rates/change_rates.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "rates/config_bytes.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::ConfigRecord;
using test::DefaultRecord;
using test::Flow;
using test::RecordOf;

// Drives the whole program with scripted keys and checks the rate table on the screen, in memory
// and in the saved file. A RatesFlow writes the directory and queues the keys that open the
// screen; a test adds its own keys and then runs them. Where the keys run out with the screen
// still up, scriptEnded is true and rows, attributes and cursor can be looked at; where the test
// leaves through Done and the main menu, status is 0 and LIBRIX.CNF holds the result. That is why
// several tests play the same keys in two flows.
const std::string kEntry = test::OneEntryCatalog();

// Menu keys from the bar on Done to each item.
const std::initializer_list<KeyCode> kToDefault = {keys::Down};
// The items stand in two rows, Done, A, C, E over Change Default, B, D, so Right moves one column
// on and Down goes to the lower row: Right, Down is B.
const std::initializer_list<KeyCode> kToB = {keys::Right, keys::Down};
const std::initializer_list<KeyCode> kToC = {keys::Right, keys::Right};
const std::initializer_list<KeyCode> kToE = {keys::Right, keys::Right, keys::Right};

std::string Spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

// A flow with one catalog, optionally a LIBRIX.CNF, on the Change Rates screen.
struct RatesFlow : Flow {
  // The files are written here because the run reads them when it starts; the keys are only
  // queued, so a test can add more before it runs. Without a config the program starts from its
  // default table.
  explicit RatesFlow(const std::optional<std::string>& config = std::nullopt) {
    dir.Write("A.CAT", kEntry);
    if (config) dir.Write("LIBRIX.CNF", *config);
    term.Press({keys::Down, keys::Down, keys::Enter});
  }
  // Esc on the screen (Done), Esc on the main menu, then the run ends.
  void LeaveAndRun() {
    term.Press({keys::Esc, keys::Esc});
    Run();
  }
  std::string Config() const { return dir.Read("LIBRIX.CNF"); }
};

// The six default records with the one at `slot` replaced. A slot that no record has, such as -1,
// gives the plain default file; a record that is not 20 bytes long would shift those behind it.
std::string DefaultFileWith(int slot, const std::string& record) {
  std::string bytes;
  for (int k = 0; k < 6; ++k) bytes += k == slot ? record : DefaultRecord(k);
  return bytes;
}

TEST(ChangeRatesTest, DefaultTable) {
  RatesFlow f;
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.Row(1), Spaces(32) + "LIBRIX v 1.11");
  EXPECT_EQ(f.Row(2), "");
  EXPECT_EQ(f.Row(3), Spaces(25) + "Current Baud Rate/Cost Table");
  EXPECT_EQ(f.Row(4), Spaces(28) + "(Saved on LIBRIX.CNF)");
  EXPECT_EQ(f.Row(6), Spaces(19) + "ID   Desc           BPM *    $ Cost/Hour");
  EXPECT_EQ(f.Row(7), Spaces(19) + "--   -----------    -----    -----------");
  EXPECT_EQ(f.Row(8), Spaces(20) + "A   Baud= 300       1695           6.30");
  EXPECT_EQ(f.Row(9), Spaces(20) + "B   Baud=1200       6780          12.80");
  // The tick follows the letter in slot 0, here C, which puts it on row 10; slots 1 to 5 fill rows
  // 8 to 12.
  EXPECT_EQ(f.Row(10), Spaces(18) + "√ C   Baud=2400      13560          12.80");
  EXPECT_EQ(f.Row(11), Spaces(20) + "D   Baud=9600      54240          22.80");
  EXPECT_EQ(f.Row(12), Spaces(20) + "E   User Define     1695            .00");
  EXPECT_EQ(f.Row(13), "");
  EXPECT_EQ(f.Row(14), "       √ = Current default");
  EXPECT_EQ(f.Row(15), "       * BPM is the estimated Bytes per Minute transfer rate.");
  EXPECT_EQ(f.Row(17), Spaces(27) + "Select Option using ↑↓←→");
  EXPECT_EQ(f.Row(19), "            Done         Change [A]        Change [C]        Change [E]");
  EXPECT_EQ(f.Row(20), "       Change Default    Change [B]        Change [D]");
  for (int r : {16, 18, 21, 22, 23, 24, 25}) EXPECT_EQ(f.Row(r), "") << r;

  const AttributeRoles a = ColourScheme();
  for (auto [r, c] :
       {std::pair{3, 26}, {4, 29}, {6, 20}, {7, 59}, {10, 19}, {14, 8}, {17, 48}, {17, 51}}) {
    EXPECT_EQ(f.AttrAt(r, c), a.BrightAttr) << r << "," << c;
  }
  for (auto [r, c] : {std::pair{8, 21}, {12, 59}, {14, 10}, {15, 8}, {17, 9}, {10, 18}}) {
    EXPECT_EQ(f.AttrAt(r, c), a.NormalAttr) << r << "," << c;
  }
  EXPECT_EQ(f.AttrAt(19, 7), a.BarAttr);
  EXPECT_EQ(f.AttrAt(19, 22), a.BarAttr);
  EXPECT_EQ(f.AttrAt(20, 7), a.BrightAttr);
  EXPECT_EQ(f.AttrAt(19, 61), a.BrightAttr);
  EXPECT_EQ(f.Text(20, 61, 16), Spaces(16));
  EXPECT_EQ(f.AttrAt(20, 61), a.BrightAttr) << "the empty slot is blanks in the item attribute";
  EXPECT_FALSE(f.screen.cursor().visible);
}

TEST(ChangeRatesTest, DoneAndEscLeaveWithoutChanges) {
  for (KeyCode key : {keys::Esc, keys::Enter}) {
    RatesFlow f;
    f.term.Press({key, keys::Esc});
    f.Run();
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.Config(), DefaultFileWith(-1, ""));
    EXPECT_EQ(f.ctx.currentRate.bytesPerMinute, 13560);
  }
  // Done comes back to the main menu, repainted.
  RatesFlow f;
  f.term.Press(keys::Esc);
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.Text(10, 28, 12), "    Exit    ");
  EXPECT_EQ(f.Row(3), "");
}

TEST(ChangeRatesTest, LowerCaseLetterChoosesTheDefault) {
  RatesFlow f;
  f.term.Press(kToDefault);
  f.term.Press(keys::Enter);
  f.term.Type("b\r");
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.Text(9, 19, 1), "√");
  EXPECT_EQ(f.Text(10, 19, 1), " ");
  EXPECT_EQ(f.Row(22), "") << "the prompt goes with the redraw";
  EXPECT_EQ(f.ctx.currentRate.bytesPerMinute, 13560) << "the working rate waits for Done";

  RatesFlow g;
  g.term.Press(kToDefault);
  g.term.Press(keys::Enter);
  g.term.Type("b\r");
  g.LeaveAndRun();
  ASSERT_EQ(g.status, 0);
  EXPECT_EQ(g.ctx.currentRate.bytesPerMinute, 6780);
  // 1280 cents an hour in hundredths of a cent a minute: 1280 * 100 / 60 = 2133.3, kept as 2133.
  EXPECT_EQ(g.ctx.currentRate.costPerMinute, 2133);
  EXPECT_EQ(RecordOf(g.Config(), 0), DefaultRecord(2));
}

TEST(ChangeRatesTest, DefaultPromptStartsWithTheCurrentLetter) {
  RatesFlow f;
  f.term.Press(kToDefault);
  f.term.Press(keys::Enter);
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.Row(22), Spaces(20) + "Enter ID Letter for default : C");
  EXPECT_EQ(f.AttrAt(22, 21), 0x1B);
  EXPECT_EQ(f.AttrAt(22, 51), 0x70);
  EXPECT_TRUE(f.screen.cursor().visible);
  EXPECT_EQ(f.screen.cursor().row, 22);
  EXPECT_EQ(f.screen.cursor().col, 51);
}

TEST(ChangeRatesTest, LetterOutsideAToEWarnsAndAsksAgain) {
  // 'f' is upper-cased to F, the letter just past E, and '@' is the character just before A, so
  // both ends of the range are tried.
  for (const char* wrong : {"f", "1", "@"}) {
    RatesFlow f;
    f.term.Press(kToDefault);
    f.term.Press(keys::Enter);
    f.term.Type(std::string(wrong) + "\r");
    f.Run();
    ASSERT_TRUE(f.scriptEnded) << wrong;
    EXPECT_EQ(f.Row(25),
              "Must enter a letter between A and E" + Spaces(19) + " [ENTER]  to Continue ...");
    EXPECT_EQ(f.AttrAt(25, 1), 0x40);
    EXPECT_EQ(f.term.Beeps(), 1);

    // After the key the prompt is back, holding the letter as typed, upper-cased.
    RatesFlow g;
    g.term.Press(kToDefault);
    g.term.Press(keys::Enter);
    g.term.Type(std::string(wrong) + "\r");
    g.term.Press('x');
    g.Run();
    ASSERT_TRUE(g.scriptEnded);
    const std::string shown = wrong[0] == 'f' ? "F" : wrong;
    EXPECT_EQ(g.Row(22), Spaces(20) + "Enter ID Letter for default : " + shown) << wrong;
    EXPECT_EQ(g.Row(25), "");
    EXPECT_EQ(g.Text(10, 19, 1), "√");
  }
  // A good letter then ends the prompt.
  RatesFlow f;
  f.term.Press(kToDefault);
  f.term.Press(keys::Enter);
  f.term.Type("F\rxF\rxd\r");
  f.LeaveAndRun();
  ASSERT_EQ(f.status, 0);
  EXPECT_EQ(f.term.Beeps(), 2);
  EXPECT_EQ(RecordOf(f.Config(), 0), DefaultRecord(4));
  EXPECT_EQ(f.ctx.currentRate.bytesPerMinute, 54240);
}

TEST(ChangeRatesTest, EditingShowsEachFieldInTurn) {
  RatesFlow f;
  f.term.Press(kToB);
  f.term.Press(keys::Enter);
  // Typing overwrites from the left and Enter does not clear the rest, so "Fast" over "Baud=1200"
  // leaves "Fast=1200".
  f.term.Type("Fast\r");
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  // The description is done and bright; the BPM field is being edited.
  EXPECT_EQ(f.Text(9, 25, 11), "Fast=1200  ");
  EXPECT_EQ(f.AttrAt(9, 25), 0x1B);
  EXPECT_EQ(f.AttrAt(9, 35), 0x1B);
  // The attribute tells the stage of a field: 0x13 still waiting, 0x70 being edited, 0x1B done.
  EXPECT_EQ(f.Text(9, 39, 6), "  6780");
  EXPECT_EQ(f.AttrAt(9, 39), 0x13) << "the field holds only the last 5 characters";
  EXPECT_EQ(f.AttrAt(9, 40), 0x70);
  EXPECT_EQ(f.AttrAt(9, 44), 0x70);
  EXPECT_EQ(f.AttrAt(9, 54), 0x13);
  EXPECT_EQ(f.screen.cursor().row, 9);
  EXPECT_EQ(f.screen.cursor().col, 40);

  RatesFlow g;
  g.term.Press(kToB);
  g.term.Press(keys::Enter);
  g.term.Type("Fast\r\r");
  g.Run();
  ASSERT_TRUE(g.scriptEnded);
  EXPECT_EQ(g.AttrAt(9, 40), 0x1B);
  EXPECT_EQ(g.Text(9, 54, 6), " 12.80");
  EXPECT_EQ(g.AttrAt(9, 54), 0x70);
  EXPECT_EQ(g.screen.cursor().col, 54);
}

TEST(ChangeRatesTest, SpeedBelowTheFloorIsStoredAs1695) {
  RatesFlow f;
  f.term.Press(kToB);
  f.term.Press(keys::Enter);
  // The first Enter passes the description, " 1000" fills the five columns of the speed field, and
  // the last Enter passes the charge untouched.
  f.term.Type("\r 1000\r\r");
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.Text(9, 39, 6), "  1695");
  RatesFlow g;
  g.term.Press(kToB);
  g.term.Press(keys::Enter);
  g.term.Type("\r 1000\r\r");
  g.LeaveAndRun();
  ASSERT_EQ(g.status, 0);
  EXPECT_EQ(RecordOf(g.Config(), 2), ConfigRecord('B', "Baud=1200  ", 1695, 1280));
}

TEST(ChangeRatesTest, ChargeTexts) {
  struct Case {
    const char* typed;
    int32_t cents;
    const char* shown;
  };
  // The digits before and after the point are joined and read as cents, so " 15.50" is 1550 and "
  // 15.5 " is 155; without a point the number is whole dollars, so "   12 " is 1200. Blanks
  // between digits are skipped. An amount that needs more than six characters shows % and its last
  // five: 999999.00 becomes "%99.00".
  for (const Case& c : {Case{" 15.50", 1550, " 15.50"}, Case{" 15.5 ", 155, "  1.55"},
                        Case{"   12 ", 1200, " 12.00"}, Case{"1 2 3 ", 12300, "123.00"},
                        Case{"  -.50", -50, "  -.50"}, Case{"  .   ", 0, "   .00"},
                        Case{"999999", 99999900, "%99.00"}}) {
    RatesFlow f;
    f.term.Press(kToE);
    f.term.Press(keys::Enter);
    f.term.Type(std::string("\r\r") + c.typed + "\r");
    f.term.Press({keys::Esc, keys::Esc});
    f.term.RecordScreens(true);
    f.Run();
    ASSERT_EQ(f.status, 0) << c.typed;
    EXPECT_EQ(RecordOf(f.Config(), 5), ConfigRecord('E', "User Define", 1695, c.cents)) << c.typed;
    // The screen as the Done key was read.
    const auto& screens = f.term.ScreensAtKeys();
    ASSERT_GE(screens.size(), 2u);
    // One screen is kept for each key read: the last belongs to the Esc on the main menu, the one
    // before it to the Esc on this screen.
    const Grid& redrawn = screens[screens.size() - 2];
    EXPECT_EQ(test::Trimmed(redrawn, 12).substr(53), c.shown) << c.typed;
  }
}

TEST(ChangeRatesTest, EditingTheDefaultsSlotTakesEffectOnLeaving) {
  for (KeyCode leave : {keys::Esc, keys::Enter}) {
    RatesFlow f;
    f.term.Press(kToC);
    f.term.Press(keys::Enter);
    f.term.Type("Fast Modem \r20000\r  6.00\r");
    f.term.Press({keys::Left, keys::Left, leave, keys::Esc});
    f.Run();
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.ctx.currentRate.bytesPerMinute, 20000);
    EXPECT_EQ(f.ctx.currentRate.costPerMinute, 1000);
    const std::string edited = ConfigRecord('C', "Fast Modem ", 20000, 600);
    // Leaving copies the edited slot 3 over slot 0, since the default's letter is C, so the file
    // differs from the default one in both records.
    EXPECT_EQ(f.Config(), DefaultFileWith(3, edited).replace(0, 20, edited));
  }
}

TEST(ChangeRatesTest, EditsOfTheDefaultWaitForDone) {
  // Editing C and going on to another item keeps slot 0 and the working rate.
  RatesFlow f;
  f.term.Press(kToC);
  f.term.Press(keys::Enter);
  f.term.Type("\r20000\r\r");
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.ctx.rates[3].bytesPerMinute, 20000);
  EXPECT_EQ(f.ctx.rates[0].bytesPerMinute, 13560);
  EXPECT_EQ(f.ctx.currentRate.bytesPerMinute, 13560);
}

TEST(ChangeRatesTest, SlowDefaultChosenOnTheScreenHasNoFloor) {
  // A file whose rate A holds 1000 bytes per minute; A made the default.
  RatesFlow f(DefaultFileWith(1, ConfigRecord('A', "Slow       ", 1000, 630)));
  f.term.Press(kToDefault);
  f.term.Press(keys::Enter);
  f.term.Type("a\r");
  f.LeaveAndRun();
  ASSERT_EQ(f.status, 0);
  EXPECT_EQ(f.ctx.currentRate.bytesPerMinute, 1000);
  EXPECT_EQ(RecordOf(f.Config(), 0), ConfigRecord('A', "Slow       ", 1000, 630));
}

TEST(ChangeRatesTest, DamagedDefaultLetterIndexesNothing) {
  // 'F' and '@' lie just outside A to E, 'a' gets no tick although the prompt would accept it, and
  // '\xC3' is negative where char is signed. An index worked out from such a letter without a
  // range check would leave the table.
  for (char letter : {'a', 'F', '@', '\0', '\xC3'}) {
    const std::string config = DefaultFileWith(0, ConfigRecord(letter, "Damaged    ", 1000, 999));
    RatesFlow f(config);
    f.Run();
    ASSERT_TRUE(f.scriptEnded);
    for (int r = 8; r <= 12; ++r) EXPECT_EQ(f.Text(r, 19, 1), " ") << int{letter} << " row " << r;

    RatesFlow g(config);
    g.LeaveAndRun();
    ASSERT_EQ(g.status, 0);
    EXPECT_EQ(g.Config(), config) << int{letter};
    // Leaving takes the speed from slot 0 without the floor, hence 1000, and the cost is 999 * 100
    // / 60 = 1665.
    EXPECT_EQ(g.ctx.currentRate.bytesPerMinute, 1000);
    EXPECT_EQ(g.ctx.currentRate.costPerMinute, 1665);
  }
  // Change Default still repairs it.
  const std::string config = DefaultFileWith(0, ConfigRecord('Z', "Damaged    ", 1000, 999));
  RatesFlow f(config);
  f.term.Press(kToDefault);
  f.term.Press(keys::Enter);
  // Enter alone offers the Z that the prompt starts with and is refused, x answers the warning,
  // and e is accepted.
  f.term.Type("\rxe\r");
  f.LeaveAndRun();
  ASSERT_EQ(f.status, 0);
  EXPECT_EQ(f.term.Beeps(), 1) << "the damaged letter is refused like a typed one";
  EXPECT_EQ(RecordOf(f.Config(), 0), DefaultRecord(5));
}

TEST(ChangeRatesTest, ValuesTooWideForTheTextsAreMarkedAndKept) {
  // 123456 has six digits and the speed field edits five, while 1234.56 needs seven characters
  // where the charge has six, so neither value could be read back from its text.
  const std::string big = ConfigRecord('B', "Big        ", 123456, 123456);
  const std::string config = DefaultFileWith(2, big);
  RatesFlow f(config);
  f.term.Press(kToB);
  f.term.Press(keys::Enter);
  f.term.Type("\r");
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.Text(9, 39, 6), "%23456") << "the field is the row text's last 5 characters";
  EXPECT_EQ(f.AttrAt(9, 40), 0x70);
  EXPECT_EQ(f.Text(9, 54, 6), "%34.56");

  // Fields left as they were keep the values; an overtyped field is read.
  RatesFlow g(config);
  g.term.Press(kToB);
  g.term.Press(keys::Enter);
  g.term.Type("\r\r\r");
  g.Run();
  ASSERT_TRUE(g.scriptEnded);
  EXPECT_EQ(g.Text(9, 39, 6), "%23456");
  EXPECT_EQ(g.Text(9, 54, 6), "%34.56");

  RatesFlow h(config);
  h.term.Press(kToB);
  h.term.Press(keys::Enter);
  h.term.Type("\r\r\r");
  h.term.Press(kToB);
  h.term.Press(keys::Enter);
  h.term.Type("\r99000\r\r");
  h.LeaveAndRun();
  ASSERT_EQ(h.status, 0);
  EXPECT_EQ(RecordOf(h.Config(), 2), ConfigRecord('B', "Big        ", 99000, 123456));
}

TEST(ChangeRatesTest, NegativeValuesFromAFile) {
  // A speed below the floor is raised once the rate is edited; a negative
  // charge that fits its text comes back unchanged.
  const std::string config = DefaultFileWith(4, ConfigRecord('D', "Neg        ", -99999, -630));
  RatesFlow f(config);
  f.term.Press({keys::Right, keys::Right, keys::Down, keys::Enter});
  f.term.Type("\r\r\r");
  f.LeaveAndRun();
  ASSERT_EQ(f.status, 0);
  EXPECT_EQ(RecordOf(f.Config(), 4), ConfigRecord('D', "Neg        ", 1695, -630));
}

TEST(ChangeRatesTest, ChargeTextAndParseChargeAgree) {
  struct Case {
    int32_t cents;
    const char* text;
  };
  // In -5 the minus takes the place of the first decimal, and ParseCharge must honour it there for
  // the loop below to hold. 1000.00 and -100.00 are the first values on either side that do not
  // fit six characters.
  for (const Case& c :
       {Case{1280, " 12.80"}, Case{630, "  6.30"}, Case{0, "   .00"}, Case{5, "   .05"},
        Case{99999, "999.99"}, Case{-9999, "-99.99"}, Case{-5, "   .-5"}, Case{100000, "%00.00"},
        Case{-10000, "%00.00"}, Case{std::numeric_limits<int32_t>::min(), "%36.48"}}) {
    EXPECT_EQ(ChargeText(c.cents), c.text) << c.cents;
  }
  // -99.99 to 999.99 is the whole range that fits six characters, so each text must give back its
  // value. The assertion stops at the first mismatch instead of reporting thousands.
  for (int32_t cents = -9999; cents <= 99999; ++cents) {
    ASSERT_EQ(ParseCharge(ChargeText(cents)), cents);
  }
  // Longer texts than the field holds saturate instead of wrapping.
  EXPECT_EQ(ParseCharge("99999999999"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(ParseCharge("-99999999999"), std::numeric_limits<int32_t>::min());
  // Reading ends at the second point: 1 and 2 make 12 cents, and the 3 is not used.
  EXPECT_EQ(ParseCharge("1.2.3 "), 12);
}

}  // namespace
}  // namespace librix
