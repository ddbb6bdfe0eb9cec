// The readers of the older library captures: every entry of the real files
// with the fields their layouts give (the tables below are read off the files
// as their provenance notes describe the layouts), the entries laid out as a
// catalog's, the oddities of hand-made and damaged files, and which layout a
// file's first lines tell.
#include "catalog/capture_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/layout_probe.h"
#include "catalog/line_cursor.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::CrLf;
using test::TempDir;

constexpr const char* kRealCatalogs = LIBRIX_SOURCE_DIR "/tests/fixtures/real-catalogs";

// What one capture entry must yield, in the form ExpectEntry compares. An empty string means that
// the capture gives no such field, as with the uploader of the first APLIB.ZIP. The description is
// sampled, not spelled out: its number of lines and its two ends are held, so a change in a middle
// line would pass here.
struct Expected {
  const char* user;
  const char* name;
  // Holds the short form: an entry line's "/binary" is expected as "Bin", and a name with no "/"
  // after it leaves this empty, as for Diablo.zip.
  const char* type;
  const char* date;
  int64_t size;
  int64_t count;
  const char* title;
  // The keyword lines put together by Joined, so a wrong break between two lines would not show
  // here; the layout test looks at the break in SPOOLK.ZIP's keywords.
  const char* keywords;
  // Counts blank lines inside the description but not those after it. Must be at least 1, because
  // ExpectEntry takes the first and the last line once the count agrees; for a single line both
  // ends are the same text.
  size_t descriptionLines;
  const char* firstLine;  // of the description, without its indent of 4
  const char* lastLine;
};

// Every entry of PBLIB.CAT in file order (SPECTRA.CAT in the provenance notes).
const Expected kPowerBasic[] = {
    {"74017,2570", "MASKIN.ZIP", "Bin", "02-Dec-90", 1792, 1,
     "MASKINPUT.ZIP - masking entry routine / simple", "ENTRY INPUT MASK POWERBASIC PUBLIC_DOMAIN",
     4, "Masked input for PowerBASIC 2.1 (should work w/2.0). Useful for entry of",
     "Dedicated to public domain.  --Tim"},
    {"72250,2551", "CRSBAS.ZIP", "Bin", "01-Dec-90", 76799, 6, "crossbas version 1.00P",
     "CROSS-REFERENCE TABLE LIST NON-RESERVED WORDS CREF XREF", 6,
     "CrossBas will read a Power-BASIC source file and create an alphabetized",
     "source, exe and doc files."},
    {"", "APLIB.ZIP", "Bin", "24-Nov-90", 73728, 25,
     "HB's ALL-PURPOSE PB programmers' lib 11-90 version", "MENUS WINDOWS MOUSE LIB", 7,
     "Now for PBas, an ALL PURPOSE LIBRARY of programming tools. You can write", "added"},
    {"72540,2315", "TTDIR1.ZIP", "Bin", "24-Nov-90", 91008, 7,
     "Version 1.05 - Addn. to DIR$ function of PowerBasi", "DIRECTORY", 3,
     "Version 1.05 of the additional directory function for PowerBasic 2.10. This",
     "somewhat faster."},
    {"76467,3355", "SPOOLK.ZIP", "Bin", "23-Nov-90", 34048, 11,
     "Print spooling toolbox for PowerBasic",
     "PRINT SPOOL PRT SUBMIT QUEUE OUTPUT SYSTEM LISTING PRINTER PRINTING", 6,
     "SPOOLKIT is a .PBU file that provides routines that interface with the DOS",
     "PowerBasic 2.1 and the PowerPak.  Public Domain.  Nathan Durland, auth"},
    {"73300,2444", "RESWOR.ZIP", "Bin", "22-Nov-90", 33792, 7,
     "Resword   Translating tool for PowerBasic 2.10 w/P",
     "FIND RESERVED WORDS USED AS VARIABLES IN EARLIER BASIC SOURCE CODE.", 3,
     "Finds reserved words for PowerBasic 2.10 w/PowerPak used in other Basics",
     "Sends report to file,printer,sceen. free for personal use only. Enjoy !"},
    {"74365,1716", "OPSYS1.ZIP", "Bin", "19-Nov-90", 57670, 10,
     "OPSYS 1.03 is a DOS Multi-Config Menu Utility",
     "AUTOEXEC CONFIG BATCH DOS AUTOEXEC.BAT CONFIG.SYS CONFIGURATION WINDOWS", 6,
     "OPSYS 1.03 is a DOS Multi-Configuration Menu Utility.  OPSYS will maintain",
     "was written using PowerBASIC.  Shareware by mcTRONic Systems - Houston, TX"},
    {"72227,3201", "ARC2ZI.BAS", "", "11-Nov-90", 3648, 11, "Archive to Zip file format converter",
     "PB POWER BASIC ARC ZIP CONVERT DOS RECURSIVE SHELL SOURCE V2.1 POWERPAK", 7,
     "Source code for a program to convert .ARC files in current dir to .ZIP.", "For PBv2.1"},
    {"71131,3256", "JGFRAC.ZIP", "Bin", "07-Nov-90", 145408, 9,
     "Fractal generator using ega and vga graphics.", "EGA VGA GRAPHICS FRACTAL MANDELBROT", 6,
     "A fractal generator using ega and screen 12 vga modes. Includes zooming,",
     "how to make them."},
    {"73210,611", "Diablo.zip", "", "20-Oct-90", 6441, 1,
     "Diablo.zip  X-On, O-off TSR Driver, works with PB", "XON XOFF, RS232, SERIAL", 2,
     "Diablo.zip is a TSR driver that will provide X-On & X-Off support",
     "for your serial port.  Assembly language source included."},
    {"75300,214", "PBWND2.EXE", "Bin", "30-Sep-90", 98947, 11,
     "PBWindows 2.1 : Windows for PowerBASIC 2.10", "WINDOWS MENUES TITLES POWERBASIC ASP CPU", 5,
     " PBWindows 2.1 for PowerBASIC 2.10 only. PBWindows provides many routines",
     "Source and a printed manual is available as shareware. ASP Member."},
    {"73077,1265", "PBERR.ZIP", "Bin", "28-Sep-90", 37912, 12, "pberr.zip",
     "ERROR UTIL POWERBASIC TURBO COMPILER", 4,
     "Complete explaination of all errors documented in PowerBASIC.  Includes new",
     "editor.  Uploaded by author."},
    {"76114,637", "MAKE2.ZIP", "Bin", "27-Sep-90", 6868, 12, "Make Utility - Upgrade",
     "MAKE UTILITY FREE", 6,
     "   This is an upgrade to the MAKE Utility.  It fixes a small bug and adds a",
     "automatically recompiled."},
    {"75300,214", "WHACPU.ZIP", "Bin", "23-Sep-90", 941, 20, "What Cpu Does this machine have",
     "GETCPU CPU CPUTYPE WHACPU OBJ DEMO SHORT", 5,
     "What Cpu is a object code function that reports the cpu in your machine.", "program."},
    {"71530,2640", "GRAPH3.ZIP", "Bin", "22-Sep-90", 107526, 7, "Graph3.zip",
     "GRAPHICS FLASHCODE CHART ANALOG PCOPY", 2,
     "More interesting graphics applications, alalog, pcopy replacement 8 day",
     "Industrial recording chart, how to load flash code screens."},
    {"71530,2640", "GRAPH2.ZIP", "Bin", "21-Sep-90", 49484, 11, "Graph2.zip", "GRAPHICS ANIMATION",
     1, "Graphics animation using Power Basic.", "Graphics animation using Power Basic."},
    {"71530,2640", "GRAPH1.ZIP", "Bin", "20-Sep-90", 80533, 14, "Graph1.zip",
     "GRAPHICS SCROLL CLOCK PAINT", 3,
     "Contins interesting graphic applications, display system clock in large sen",
     "with example."},
    {"75300,214", "PB210.ZIP", "Bin", "20-Sep-90", 1857, 41,
     "Announcing PowerBASIC 2.10 - Archive of forum ann.",
     "POWERBASIC 2.10 UPGRADE INFO ANNOUNCEMENT NEW FORUM MESSAGE THREAD", 5,
     "Full propaganda from the official fourm messages on the release of", "announcement."},
    {"71121,776", "APLIB.ZIP", "Bin", "16-Sep-90", 69632, 42,
     "\"All-Purpose\" programmers lib now for", "PULLDOWN MENUS DATA WINDOWS NEW", 6,
     "Now for PBas, an ALL PURPOSE LIBRARY of programming tools. You can write",
     "more! All in PB units. Free! Updated 9-90; 22 prev accesses."},
    {"73760,751", "RATS.ZIP", "Bin", "15-Sep-90", 4436, 22, "TAMMING THE RATS",
     "MOUSE MICE RATS SCREEN SCROLL", 3,
     "This is the source code for a screen builder program that has mouse", "scroll routine/exit"},
    {"75300,214", "PRSCMD.ZIP", "Bin", "09-Sep-90", 1057, 19,
     "Parse Command Line: Get parameters and the number",
     "PARSE COMMAND PARSECOMMAND COMMAND$ DEMO", 5,
     "This demo and sub will parse the command line parameters. The available", "75300,214."},
    {"72330,1721", "GETCWD.ZIP", "Bin", "07-Sep-90", 33792, 13, "getcwd.zip",
     "DIRECTORY DOS POWERWINDOWS", 5,
     "This program will display the current drive and directory using Power", "your display."},
    {"75300,214", "INDENT.ZIP", "Bin", "26-Aug-90", 23552, 10, "INDENT - Indents PB Source code",
     "INDENT FORMATTING UTILITY", 4,
     "Basic Code formatting utility. This indents only, does not change the case", "EXE file."},
    {"76114,637", "ZIP.ZIP", "Bin", "22-Aug-90", 3561, 23, "Zip all include files together",
     "PKZIP BACKUP", 2,
     "   This utility allows you to store all of the files required to compile a",
     "project into 1 zip file."},
    {"76166,2542", "MICE.ZIP", "Bin", "18-Aug-90", 4992, 47,
     "Use a mouse with your PowerBasic programs.", "MOUSE MICE POWERBASIC", 1,
     "Routines to enable mouse usage in PowerBasic progrms.",
     "Routines to enable mouse usage in PowerBasic progrms."},
    {"76304,1303", "PBNEWS.ZIP", "Bin", "17-Aug-90", 9088, 106,
     "PBNEWS: The PowerBASIC Newsletter - Issue #3", "NEW INFORMATION POWER BASIC TIPS FIXES", 6,
     "PowerBASIC News:  The latest information (plus a little propaganda) from",
     "repeated, we'll have new information whenever the date changes."},
    {"76166,2542", "REBOOT.ZIP", "Bin", "16-Aug-90", 1408, 24,
     "Routine to reboot your computer from a PB program.", "REBOOT WARM BOOT", 1,
     "Reboot your computer from within a PowerBasic program.",
     "Reboot your computer from within a PowerBasic program."},
    {"74046,1556", "LRWIND.ZIP", "Bin", "19-Jul-90", 4608, 39, "Window PBU for PowerBASIC",
     "POWERBASIC WINDOW WINDOWS SMALL SIMPLE", 1,
     "Small, simple, window routine (PBU) for PowerBASIC.",
     "Small, simple, window routine (PBU) for PowerBASIC."},
    {"75300,214", "BAR39.ZIP", "Bin", "19-Jul-90", 19972, 11,
     "Print 3 of 9 Barcodes on an Epson type printer", "BARCODES BARCODE 3OF9 BAR CODE PRINTER", 5,
     "Bar3of9 prints the 3of9 type barcodes on a Epson compatible printer. A",
     "deleted in this file."},
    {"73707,2545", "HUFFMA.ZIP", "Bin", "14-Jul-90", 2048, 32, "Huffman Encoding File Compression",
     "COMPRESSION ARCHIVING ALGORITHMS HUFFMAN", 2,
     "Huffman Encoding file compression technique from Sedgwick's \"Algorithms\"",
     "   (pages 286 - 293)."},
    {"76304,1303", "PATCH3.ZIP", "Bin", "18-Jun-90", 2048, 124,
     "PATCH3.ZIP:  to install fixes and enhancements", "PATCH FIX CHAIN NUMERIC INP", 6,
     "This is an official update, from the developers, for PowerBASIC #2.00b.",
     "first two, be implemented by all users of PowerBASIC version #2.00b."},
    {"71521,1311", "DEFSEG.ZIP", "Bin", "13-Jun-90", 1284, 33, "Get current DEF SEG",
     "PRESERVE DEF SEG GET CURRENT DEF SEG", 4,
     "function CurDefSeg% returns the most recent DEG SEG.  Use to preserve DEF",
     "    Michael Flenniken"},
    {"71521,1311", "LSTRAN.ZIP", "Bin", "08-Jun-90", 4911, 14, "Read Lotus 123 named ranges",
     "READ LOTUS 123 RANGE NAMES REDIRECT OUTPUT STDOUT", 4,
     "LSTRANGE.BAS ver 1.0.  Display named ranges from a Lotus 1-2-3 file. Output",
     "   Michael Flenniken"},
    {"76166,2542", "DISK.ZIP", "Bin", "04-Jun-90", 28672, 72, "Disk routines for PowerBasic",
     "DISK POWERBASIC", 1, "Disk Routines for PowerBasic.", "Disk Routines for PowerBasic."},
    {"71121,776", "LISVAR.ZIP", "Bin", "13-May-90", 4096, 36, "PUBVARS.BAS",
     "PUBLIC-EXTERNAL VARIABLES LISTING UTILITY", 7,
     "When your POWER-BASIC units contain EXTERNAL variables, you have to declare",
     "statements, converts the filenames from *.PBU"},
    {"75300,214", "PBWNDO.EXE", "Bin", "13-May-90", 93353, 39, "PBWindows - Windows for PowerBasic",
     "WINDOWS MENUES TITLES ZOOM POWERBASIC PBU INC BAS POPUP ASP", 6,
     " PBWindows provides over 22 routines to make and manage windows. Windows,",
     " ASP Member. Only change is to the docs. Prev dl's = 22"},
    {"76304,1303", "PBPLUS.ZIP", "Bin", "12-May-90", 4864, 76,
     "PBPLUS96.ZIP: 96k More Memory for Compilation", "MEMORY ERROR 406", 6,
     "Use PBPLUS96 to increase the capacity of PowerBASIC!  If you have an EGA or",
     "PBPLUS96 is free to all licensed users of PowerBASIC #2.00."},
    {"76530,1452", "EMSINF.ZIP", "Bin", "12-May-90", 2191, 30, "EMS information", "EMS", 4,
     "Update to EMSFRM.ZIP.  Includes a few new EMS informational items like",
     "could make it work."},
    {"76304,1303", "EMSFRM.ZIP", "Bin", "10-May-90", 1408, 38,
     "EMSFRM.ZIP: EMS Analysis Program for PowerBASIC", "EMS EXPANDED MEMORY PAGE FRAME", 4,
     "This program, provided as PowerBASIC source code, will help you determine",
     "segment of the page frame and an analysis."},
    {"76304,1303", "PATCH2.ZIP", "Bin", "08-May-90", 2048, 136,
     "PATCH2.ZIP to install fixes and enhancements", "PATCH MEMORY CORRUPT LINK RESUME OBJ 242", 7,
     "This is the second in a series of patches to be applied to PowerBASIC", "#2.00b."},
    {"76304,1303", "BTRIEV.ZIP", "Bin", "03-May-90", 2688, 39,
     "BTRIEV.ZIP: An interface to Novell's BTRIEVE", "ISAM BTRIEVE BTRV KEY DATABASE", 6,
     "Novell's BTRIEVE is an efficient and easy-to-use ISAM file manager, or",
     "interface BTRIEVE to any PowerBASIC program."},
    {"72236,154", "CCTRAN.ARC", "Bin", "21-Apr-90", 32768, 6,
     "COCOTRAN - BASIC token to ASCII converter", "BINARY FILE INDEXED DIM BASIC CONVERSION", 6,
     "COCOTRAN reads tokenized Radio Shack Color Computer BASIC files which have",
     "tokenized files converted to 960K bytes of ascii in 50 minutes."},
    {"75300,214", "EQUIP.ZIP", "Bin", "11-Apr-90", 2757, 74,
     "EQUIPment shows how to use OBJ files with PB", "OBJ DEMO SOURCE ASM TUTOR DEBUGGER TINY", 6,
     "EQUIP.ZIP consists of a OBJ file (with its ASM source) and a Basic program",
     "tracing the code."},
    {"73237,3114", "ERROR.ZIP", "Bin", "09-Apr-90", 21808, 40,
     "ERROR v1.00 - Describes PB run-time error codes", "ERROR DOS POWER BASIC JONES", 6,
     "ERROR v1.00  by Rodney Jones.  This utility program prints the meaning of", "printed."},
    {"76304,1303", "PWRBAS.ZIP", "Bin", "09-Apr-90", 3328, 60,
     "PowerBASIC 2.0: Its history, features, advantages.",
     "POWER BASIC UPGRADE FEATURES TURBO ORDER DEALER", 6,
     "This file provides a description of PowerBASIC 2.0, its features and",
     "the special price of just $59.00."},
    {"74776,1017", "JULIAN.BAS", "", "08-Apr-90", 430, 40,
     "Short routine to calculate Julian date.", "JULIAN DATE POWER BASIC", 2,
     "Routine to calculate the Julian date. Used by database programmers and",
     "others to calculate the number of days between two dates."},
    {"75300,214", "PTOUCH.ZIP", "Bin", "08-Apr-90", 5174, 29,
     "PBTouch Touches a files Date and Time", "TOUCH DATE TIME FILES SOURCE", 7,
     "PBTouch will \"touch\" any specified file and update its timestamp, either",
     "make this program."},
    {"75300,214", "TB2PB.INF", "Bin", "08-Apr-90", 1372, 79, "Converting from TB to PB",
     "CONVERSION TB2PB TIPS INFORMATION", 2,
     "This is a message from the PBSection that has tips on converting from TB to",
     "PB by the author, Bob Zale"},
    {"75300,214", "UPGRAD.INF", "Bin", "08-Apr-90", 555, 80,
     "Upgrade Info from PB 2.00a to PB 2.00b", "UPGRADE LATEST INFO", 2,
     "This contains information from the author of PowerBASIC on upgrading from",
     "PB version 2.00a to the current version, 2.00b. Basically, it's free!"},
    {"75300,214", "USING.FIX", "Bin", "07-Apr-90", 2131, 65,
     "Print using explained and a Ref Manual correction",
     "MANUAL PRINTUSING FIX REFERENCEGUIDE SPECTRA OFFICIAL NOTICE", 5,
     "This official Spectra release explains Print Using and one difference in it",
     "PowerBASIC master disk."},
    {"76164,3215", "LJLBAR.ZIP", "Bin", "04-Apr-90", 4239, 23,
     "CODE39 Barcode LaserJet font print subroutines",
     "BARCODE 3-OF-9 CODE39 LASER PRINT LANDSCAPE FONTS", 2,
     "PowerBASIC subroutines for creating LaserJet-II fonts to print CODE39",
     "(3-of-9) barcode in landscape mode.  Source code."},
    {"75300,214", "SPOOL.ZIP", "Bin", "02-Apr-90", 2304, 45,
     "Use Dos's PRINT Spooler from within PowerBASIC", "SPOOL DOS PRINT ASM PB SOURCE", 3,
     "A ASM and PB Source file that will use DOS's PRINT from within a PB",
     "require either MASM or TASM to compile. Program by Brett Jones."},
    {"75300,214", "TOOLFX.ZIP", "Bin", "31-Mar-90", 3094, 72,
     "FIX File to allow TB Toolboxes to run under PB", "TOOLBOX TB TO PB DATABASE FIX PATCH", 9,
     "Here are the changes that need to be made to the database toolbox files so",
     " (408) 730-9291"},
    {"76304,1303", "PATCH1.ZIP", "Bin", "31-Mar-90", 30464, 149,
     "PBPATCH.EXE to install fixes and enhancements",
     "PATCH MEMORY CVF CBCD REMOVE REPLACE FN FUNCTION", 6,
     "This file contains PBPATCH.EXE, to allow you to install modifications, bug",
     "PowerBASIC #2.00b, and is also available on disk from Spectra Tech Support."},
    {"75300,214", "FNDFIL.ZIP", "Bin", "28-Mar-90", 4352, 46, "Find First, Find All of the files.",
     "FINDFILE DIRECTORY FILES DIR GET FILE PBU SOURCE DEMO UTILITY", 4,
     "FindFile is a .pbu (with source included) that uses DOS functions to Find",
     "short README file."},
    {"75300,214", "TODAY.ZIP", "Bin", "28-Mar-90", 19456, 23,
     "Today, retreive todays date, weekday, month, year",
     "DATE TODAY YEAR MONTH DAY UNIT SOURCE EXE", 3,
     "This unit and demo will retrieve the time and date from DOS. While all",
     "PowerBASIC to run this program."},
    {"75300,214", "VPRNT.ZIP", "Bin", "28-Mar-90", 25367, 26, "ViewPrint for PowerBASIC",
     "VIEWPRINT COMMAND", 3,
     "PowerBASIC 2.x does not have View Print command for Text modes as yet. Is",
     "and .pbu (along with an included .EXE file and .DOC) can be used."},
    {"75300,214", "EXISTS.ZIP", "Bin", "27-Mar-90", 21381, 51,
     "Exists, Findfile and see how to access strings.",
     "STRINGSEGMENT STRINGPOINTER STRSEG STRPTR STRINGS", 7,
     " This example includes the source code for a PBU file, and a demo with full",
     "PowerBASIC) is a simple sample to show how to access the unit."},
};

// The six 1984 descriptions: no uploader, no title, no type.
const struct {
  const char* file;
  Expected entry;
} kLibrary1984[] = {
    {"KBFIX.CAT",
     {"", "KBFIX.ASM", "", "16-Feb-84", 32935, 68, "",
      "KEYBOARD BUFFER CAPSLOCK NUMLOCK SCROLLLOCK", 4,
      "Assembler source for KBFIX.COM, a resident program which provides a 127",
      "features.  See the beginning of the file for more information."}},
    {"DISPRE.CAT",
     {"", "DISPRE.ASM", "", "16-Feb-84", 8620, 42, "", "ASSEMBLER MASM REGISTERS DEBUG LOADER", 3,
      "A short assembler program to display 8088 registers as they are set by the",
      "of the comments in recent SIG assembler seminars."}},
    {"LOOK.CAT",
     {"", "LOOK.ASM", "", "24-Feb-84", 17585, 17, "", "LOOK MEMORY VIEW MASM ASSEMBLER UTILITY", 3,
      "This is a simple MACRO-86 program for looking through the computer's",
      "stores things in RAM, etc."}},
    {"ZAPDEB.CAT",
     {"", "ZAPDEB.BAS", "", "22-Jan-84", 3135, 71, "", "DEBUG ZAP MOD UTILITY FIXES", 4,
      "This basic program, when run against DEBUG.COM (Dos 2.0/2.1) will produce a",
      "storage sizes above 512K, and repairs two other minor problems.."}},
    {"ZAPTRE.CAT",
     {"", "ZAPTRE.BAS", "", "22-Jan-84", 3405, 66, "", "TREE WHEREIS FIND PATH UTILITY", 4,
      "This basic program, run against the TREE.COM (Dos 2.0/2.1) command will add",
      "readable format for the \"normal\" tree command outputs."}},
    {"TALK.CAT",
     {"", "TALK.ASM", "", "01-Feb-84", 11220, 50, "", "ASM MASM ASSEMBLER COMM RDUNCAN", 2,
      "Source code for dumb terminal emulator from Ray Duncan's December, 1983",
      "\"Right to Assemble\" column (Softalk)."}},
};

// Puts one blank between parts by looking at whether anything is in out yet, not at the index:
// {"ONE TWO", "THREE"} gives "ONE TWO THREE", and no parts give an empty string, which matches an
// Expected without keywords.
std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

// All that one pass over a capture leaves behind. pieces and entries run in parallel, so index i
// in both is the same entry, once as the fields read from the capture and once as laid out for a
// catalog. The rest is the state of the cursor after its last step.
struct Read {
  std::vector<EntryPieces> pieces;
  std::vector<FinishedEntry> entries;
  CursorStep last = CursorStep::kEnd;
  FormatVerdict verdict = FormatVerdict::kCatalog;
  int64_t notes = 0;
  int64_t held = 0;
};

// Runs a cursor to its end and keeps what it showed on the way. The options come by value, so a
// test can pass the same set again, and the buffer size is open so that a test can force lines
// across buffer ends.
Read ReadAll(Platform& platform, const std::string& name, CaptureLayout layout,
             CursorOptions options = {}, size_t buffer = LineReader::kBufferBytes) {
  Read r;
  CaptureCursor cursor(platform, name, 0, layout, std::move(options), buffer);
  // The step is stored within the condition, so the one that ends the loop stays in r.last for the
  // caller: kEnd after a full read, kStopped after a refusal. Pieces and entry are copied before
  // the next call to Next, which moves the cursor on to another entry.
  while ((r.last = cursor.Next()) == CursorStep::kEntry) {
    r.pieces.push_back(cursor.pieces());
    r.entries.push_back(cursor.entry());
  }
  r.verdict = cursor.verdict();
  r.notes = cursor.notes();
  r.held = cursor.heldAtLimit();
  return r;
}

// Compares the fields as read, before any layout. Up to the description the checks report and go
// on, so a wrong entry shows all its differing fields, and the text in where tells which entry it
// was, since many calls come from the same loop.
void ExpectEntry(const EntryPieces& got, const Expected& want, const std::string& where) {
  EXPECT_EQ(got.user, want.user) << where;
  EXPECT_EQ(got.library, 0) << where;
  EXPECT_EQ(got.name, want.name) << where;
  EXPECT_EQ(got.type, want.type) << where;
  EXPECT_EQ(got.date, want.date) << where;
  EXPECT_EQ(got.size, want.size) << where;
  EXPECT_EQ(got.count, want.count) << where;
  EXPECT_EQ(got.title, want.title) << where;
  EXPECT_EQ(Joined(got.keywords), want.keywords) << where;
  // Must be fatal, unlike the checks above: front() and back() on an empty vector are undefined.
  // It leaves this function but not the calling test, so a loop over entries goes on with the next
  // one.
  ASSERT_EQ(got.description.size(), want.descriptionLines) << where;
  EXPECT_EQ(got.description.front(), want.firstLine) << where;
  EXPECT_EQ(got.description.back(), want.lastLine) << where;
}

// The table settles order as well as content: entry i of the capture must be row i. The later
// checks pick single entries by position, 12 for MAKE2.ZIP and the last for EXISTS.ZIP, and other
// tests do the same, so rows cannot be moved without changing those numbers.
TEST(CaptureCursorTest, EveryEntryOfThe1990CaptureWithItsOddities) {
  Platform platform(kRealCatalogs);
  const Read r = ReadAll(platform, "PBLIB.CAT", CaptureLayout::k1990);
  EXPECT_EQ(r.last, CursorStep::kEnd);
  ASSERT_EQ(r.pieces.size(), std::size(kPowerBasic));
  for (size_t i = 0; i < r.pieces.size(); ++i) {
    ExpectEntry(r.pieces[i], kPowerBasic[i], "entry " + std::to_string(i + 1));
  }
  // The block of hand-written notes between JGFRAC.ZIP and Diablo.zip.
  EXPECT_EQ(r.notes, 9);
  // Zero because each size and count here fits its field; the largest size, 145408, has six of the
  // seven digits allowed.
  EXPECT_EQ(r.held, 0);
  // Inner blank lines of a description are kept, its indent beyond 4 too.
  const std::vector<std::string> make2 = r.pieces[12].description;
  // Four blanks of indent come off and no more: the three left over here mean seven in the file.
  // The index 3 also depends on inner blank lines being counted.
  EXPECT_EQ(make2[3], "   Make is a utility which checks the time of last compilation of a unit");
  const std::vector<std::string>& exists = r.pieces.back().description;
  EXPECT_EQ(exists[0],
            " This example includes the source code for a PBU file, and a demo with full");
  // Each entry runs from its "[ppn]" line (or its entry line) to the next.
  EXPECT_EQ(r.entries[0].offset, 61);  // after the 2 lines of the capture's own heading
  // The pair covers both kinds of start: CRSBAS.ZIP begins at its "[ppn]" line, and APLIB.ZIP,
  // which has no user, at its entry line. Equal sums mean that no byte between two entries goes
  // unclaimed, so the blank lines in front of a start belong to the entry before it.
  EXPECT_EQ(r.entries[1].offset, r.entries[0].offset + r.entries[0].length);
  EXPECT_EQ(r.entries[2].offset, r.entries[1].offset + r.entries[1].length);
}

// Guards the test for a blank line. A reader that took just zero-length lines as blank would add
// the two at the end of the file to the description and get 6 lines instead of 4.
TEST(CaptureCursorTest, TheOne1990EntryOfIconLibrary) {
  Platform platform(kRealCatalogs);
  const Read r = ReadAll(platform, "ICONLI.CAT", CaptureLayout::k1990);
  ASSERT_EQ(r.pieces.size(), 1u);
  // Its "blank" lines hold 4 blanks, and two of them end the file.
  ExpectEntry(r.pieces[0],
              {"76067,2070", "ICONLI.ZIP", "Bin", "07-Jul-90", 39390, 190,
               "Windows 3.0 Icon Library for Program Manager", "WINDOWS WIN3 ICON PROGMAN LIBRARY",
               4, "This is a Windows 3 sample application that has many of the icons that have",
               "over 200 icons.  (Up-loaded by author)"},
              "ICONLI");
  EXPECT_EQ(r.notes, 0);
}

// The same helper serves both layouts, with the layout given by the caller: a CaptureCursor is
// told what to read, and finding it out from the first lines is ProbeLayout's part. Each file gets
// its own cursor, so no state carries over from one to the next.
TEST(CaptureCursorTest, The1984Descriptions) {
  Platform platform(kRealCatalogs);
  for (const auto& file : kLibrary1984) {
    const Read r = ReadAll(platform, file.file, CaptureLayout::k1984);
    ASSERT_EQ(r.pieces.size(), 1u) << file.file;
    ExpectEntry(r.pieces[0], file.entry, file.file);
    EXPECT_EQ(r.notes, 0) << file.file;
  }
}

// Checks the second product of the cursor, the lines and the record in a catalog's form. One small
// entry is compared whole, then single lines of the large capture cover what it lacks: a user, a
// type and keywords that fill more than one line.
TEST(CaptureCursorTest, EntriesAreLaidOutAsACatalogHasThem) {
  Platform platform(kRealCatalogs);
  const Read r = ReadAll(platform, "KBFIX.CAT", CaptureLayout::k1984);
  ASSERT_EQ(r.entries.size(), 1u);
  // The first field is padded to 16 columns, so "Lib:" and "Bytes:" both start at column 17. Size
  // and count are set right in 7 and 5 columns: 32935 takes two blanks before it and 68 takes
  // three. The user is missing, which leaves "[]", and the description's indent of 4 becomes 2.
  const std::vector<std::string> want = {
      "[]              Lib:  0",
      "KBFIX.ASM       Bytes:  32935, Count:   68, 16-Feb-84",
      "    ",
      "  Title   :",
      "  Keywords: KEYBOARD BUFFER CAPSLOCK NUMLOCK SCROLLLOCK",
      "    ",
      "  Assembler source for KBFIX.COM, a resident program which provides a 127",
      "  character keyboard buffer, on-screen display of the status of the caps-,",
      "  num- and scroll-lock keys, and some fixes for minor but annoying dos",
      "  features.  See the beginning of the file for more information.",
  };
  EXPECT_EQ(r.entries[0].text, want);
  const CatalogRecord& record = r.entries[0].record;
  // Slots count from 1 and the text lines from 0, so slot 2 is want[1]. A slot is filled out with
  // blanks to kSlotWidth; the subtraction needs a line no longer than that.
  EXPECT_EQ(record.Slot(2), want[1] + std::string(kSlotWidth - want[1].size(), ' '));
  // The entry has ten lines, so slot 11 is the first unused one. It holds blanks for its full
  // width rather than an empty string.
  EXPECT_EQ(record.Slot(11), std::string(kSlotWidth, ' '));
  EXPECT_EQ(record.dateText, "16-Feb-84");
  EXPECT_EQ(record.libraryText, " 0");
  // The catalog's reference day is 0: dated after it, the entry is 0 weeks old.
  EXPECT_EQ(record.weeksOld, 0);

  // The keyword line moves up when "Keywords:" has nothing after it.
  const Read spectra = ReadAll(platform, "PBLIB.CAT", CaptureLayout::k1990);
  const FinishedEntry& toolfx = spectra.entries[52];
  EXPECT_EQ(toolfx.text[0], "[75300,214]     Lib:  0");
  EXPECT_EQ(toolfx.text[1], "TOOLFX.ZIP/Bin  Bytes:   3094, Count:   72, 31-Mar-90");
  EXPECT_EQ(toolfx.text[4], "  Keywords: TOOLBOX TB TO PB DATABASE FIX PATCH");
  const FinishedEntry& spoolk = spectra.entries[4];
  EXPECT_EQ(spoolk.text[4],
            "  Keywords: PRINT SPOOL PRT SUBMIT QUEUE OUTPUT SYSTEM LISTING PRINTER");
  // The second keyword line is set in by 12 blanks, the width of "  Keywords: ", so the words of
  // both lines start in the same column. It takes index 5, where the entry of KBFIX.ASM has the
  // blank line before the description.
  EXPECT_EQ(spoolk.text[5], "            PRINTING");
  // No "/binary": no "/" either.
  EXPECT_EQ(spectra.entries[9].text[1], "Diablo.zip      Bytes:   6441, Count:    1, 20-Oct-90");
}

// Each row is a whole small file with the results it must give, tried against the same cursor as
// the real captures. The first table holds files that are read to the end however untidy they are,
// the second those that yield no entry at all.
TEST(CaptureCursorTest, OdditiesOfHandMadeFiles) {
  TempDir dir;
  Platform platform(dir.path());
  // The two differ in name, type, date, size and count, so a row can hold two entries that cannot
  // be taken for each other. Neither has a "[ppn]" line of its own; the rows add one where the
  // user matters.
  const std::string line1990 = "A.ZIP/binary              02-Dec-90 1792               Accesses: 3";
  const std::string other1990 =
      "B.ZIP                     03-Dec-90 12                 Accesses: 4";
  const struct {
    const char* what;
    std::string bytes;
    size_t entries;
    // A note is counted once however many indented lines follow it. In the row with NOTE.BAS, its
    // three lines make one note and OTHER.ZIP the second; in the row with "[9,9]" the lone "[ppn]"
    // line is one. Lines before the first entry are not counted, which is why the preamble row
    // expects 0.
    int64_t notes;
    // One user for each entry, in order; the loop below indexes it up to the number of entries, so
    // a shorter list would be read past its end. An empty string stands for an entry without a
    // "[ppn]" line, and "2,2" after the lone "[9,9]" shows that an abandoned user does not stick
    // to the next entry.
    std::vector<std::string> users;
  } cases[] = {
      {"LF line ends, no blank lines between entries",
       "[1,1]\n" + line1990 + "\n    Keywords: K\n[2,2]\n" + other1990 + "\n",
       2,
       0,
       {"1,1", "2,2"}},
      {"a [ppn] line without its entry line is a note",
       CrLf({"[1,1]", line1990, "", "[9,9]", "", "[2,2]", other1990}),
       2,
       1,
       {"1,1", "2,2"}},
      {"a preamble is no note",
       CrLf({"Capture of 12-04-90", "x", "[1,1]", line1990}),
       1,
       0,
       {"1,1"}},
      {"notes, one per line at column 1 with its indented lines",
       CrLf({line1990, "NOTE.BAS  : text", "    Title   : more", "            : more", "OTHER.ZIP",
             "", other1990}),
       2,
       2,
       {"", ""}},
      {"a Ctrl-Z after the last line",
       CrLf({"[1,1]", line1990, "    desc"}) + "\x1A",
       1,
       0,
       {"1,1"}},
      {"the entry line is the 51st", std::string(50, '\n') + line1990 + "\n", 1, 0, {""}},
  };
  for (const auto& c : cases) {
    dir.Write("T.CAT", c.bytes);
    const Read r = ReadAll(platform, "T.CAT", CaptureLayout::k1990);
    EXPECT_EQ(r.last, CursorStep::kEnd) << c.what;
    ASSERT_EQ(r.pieces.size(), c.entries) << c.what;
    EXPECT_EQ(r.notes, c.notes) << c.what;
    for (size_t i = 0; i < c.entries; ++i) EXPECT_EQ(r.pieces[i].user, c.users[i]) << c.what;
  }

  // What is refused, and why.
  const struct {
    const char* what;
    std::string bytes;
    FormatVerdict verdict;
  } refused[] = {
      {"empty", "", FormatVerdict::kEmpty},
      {"no entry line", CrLf({"[1,1]", "text"}), FormatVerdict::kNoHeaderLine},
      {"the entry line is the 52nd", std::string(51, '\n') + line1990 + "\n",
       FormatVerdict::kNoHeaderInFirstLines},
      {"a catalog", test::OneEntryCatalog(), FormatVerdict::kNoHeaderLine},
  };
  for (const auto& c : refused) {
    dir.Write("T.CAT", c.bytes);
    const Read r = ReadAll(platform, "T.CAT", CaptureLayout::k1990);
    EXPECT_EQ(r.last, CursorStep::kStopped) << c.what;
    EXPECT_EQ(r.verdict, c.verdict) << c.what;
    EXPECT_TRUE(r.entries.empty()) << c.what;
  }
}

// One entry made of the awkward parts at once: a label in capitals with nothing after it, a label
// with a blank before its colon, the title after the keywords, and a date behind the access count.
TEST(CaptureCursorTest, LabelsInAnyCaseAndOrderAndASecondDate) {
  TempDir dir;
  Platform platform(dir.path());
  dir.Write(
      "T.CAT",
      CrLf({"GRAPH3.ZIP/binary         22-Sep-90 107526             Accesses: 7     01-Oct-90",
            "    KEYWORDS:", "     ONE TWO", "      THREE", "    title : The title", "", "    x",
            "", "", "", "     y", "    ", "    "}));
  const Read r = ReadAll(platform, "T.CAT", CaptureLayout::k1990);
  ASSERT_EQ(r.pieces.size(), 1u);
  const EntryPieces& p = r.pieces[0];
  EXPECT_EQ(p.count, 7);
  EXPECT_EQ(p.date, "22-Sep-90");
  EXPECT_EQ(p.title, "The title");
  // Each line after the bare label becomes one keyword string with all its indent gone, 5 blanks
  // or 6, while a description keeps what exceeds 4.
  EXPECT_EQ(p.keywords, (std::vector<std::string>{"ONE TWO", "THREE"}));
  // The blank line before "x" only parts the fields and is left out. The three inner ones stay as
  // empty strings, "y" keeps its fifth blank, and the two closing lines of blanks are dropped,
  // which leaves 5 lines.
  EXPECT_EQ(p.description, (std::vector<std::string>{"x", "", "", "", " y"}));
}

TEST(CaptureCursorTest, ValuesTooWideAreHeldAtTheirLimitAndCounted) {
  TempDir dir;
  Platform platform(dir.path());
  dir.Write("T.CAT", CrLf({"LONGNAME.EXT   16-Feb-84 123456789    Accesses: 1234567",
                           "A.ASM          16-Feb-84 1            Accesses: 1"}));
  const Read r = ReadAll(platform, "T.CAT", CaptureLayout::k1984);
  ASSERT_EQ(r.entries.size(), 2u);
  // The limits belong to the layout, not to the reading: the pieces keep the number as the file
  // has it.
  EXPECT_EQ(r.pieces[0].size, 123456789);
  // A size of nine digits goes into the 7-column field as 9999999, and a count of seven digits
  // into the 5-column one as 99999, so the columns after them stay in place. The name of 12
  // characters is followed by "/" though the line gives no type, where the shorter KBFIX.ASM has
  // none.
  EXPECT_EQ(r.entries[0].text[1], "LONGNAME.EXT/   Bytes:9999999, Count:99999, 16-Feb-84");
  // Counts values, not entries: the first line gives two, the second, with 1 in both places, none.
  EXPECT_EQ(r.held, 2);
}

// A filter passed in the options is asked about chosen slots of an entry, and what it turns down
// does not come out of Next as a kEntry step, so ReadAll collects just the rest.
TEST(CaptureCursorTest, TheTakerTurnsEntriesDown) {
  Platform platform(kRealCatalogs);
  CursorOptions options;
  // A mask with one bit for each slot number. With this bit set the filter is asked about the
  // keyword line, so the word in a title alone would not let an entry through.
  options.askSlots = 1u << layout::kKeywordLine;
  // True turns the entry down, which is why the search is for a missing word.
  options.reject = [](const CatalogRecord& record, int slot) {
    return record.Slot(slot).find("GRAPHICS") == std::string::npos;
  };
  const Read r = ReadAll(platform, "PBLIB.CAT", CaptureLayout::k1990, options);
  ASSERT_EQ(r.pieces.size(), 4u);  // JGFRAC and the three GRAPHs
  EXPECT_EQ(r.pieces[0].name, "JGFRAC.ZIP");
  // The fourth entry let through is GRAPH1.ZIP, row 16 of kPowerBasic from 0 and so 17th in the
  // file. Numbers are not closed up over the entries turned down.
  EXPECT_EQ(r.entries[3].number, 17);  // numbered among all entries
}

// Compares the cursor with itself instead of with the table: the same file is read through the
// default buffer and through one of 97 bytes, where lines get split at buffer ends over and over.
// A part lost or doubled at such a seam would change some entry's text.
TEST(CaptureCursorTest, SmallBuffersReadTheSameEntries) {
  Platform platform(kRealCatalogs);
  const Read whole = ReadAll(platform, "PBLIB.CAT", CaptureLayout::k1990);
  const Read small = ReadAll(platform, "PBLIB.CAT", CaptureLayout::k1990, {}, 97);
  ASSERT_EQ(small.entries.size(), whole.entries.size());
  for (size_t i = 0; i < whole.entries.size(); ++i) {
    EXPECT_EQ(small.entries[i].text, whole.entries[i].text) << i;
  }
}

// Looks at ProbeLayout by itself, without a cursor. kLong is also its answer where nothing is
// recognised, so plain text and an empty file get the same result as a catalog, and kLong alone
// does not prove that a file is one.
TEST(LayoutProbeTest, TheFirstLinesTellTheLayout) {
  Platform real(kRealCatalogs);
  const struct {
    const char* file;
    CatalogLayout layout;
  } files[] = {{"PBLIB.CAT", CatalogLayout::k1990},  {"ICONLI.CAT", CatalogLayout::k1990},
               {"KBFIX.CAT", CatalogLayout::k1984},  {"DISPRE.CAT", CatalogLayout::k1984},
               {"LOOK.CAT", CatalogLayout::k1984},   {"ZAPDEB.CAT", CatalogLayout::k1984},
               {"ZAPTRE.CAT", CatalogLayout::k1984}, {"TALK.CAT", CatalogLayout::k1984}};
  for (const auto& f : files) EXPECT_EQ(ProbeLayout(real, f.file), f.layout) << f.file;

  TempDir dir;
  Platform platform(dir.path());
  const struct {
    const char* what;
    std::string bytes;
    CatalogLayout layout;
  } cases[] = {
      {"a catalog", test::TwoEntryCatalog(), CatalogLayout::kLong},
      {"text", CrLf({"hello", "[x]"}), CatalogLayout::kLong},
      {"empty", "", CatalogLayout::kLong},
      {"a header without Lib before a 1984 entry line",
       CrLf({"[x]", "KBFIX.ASM      16-Feb-84 32935        Accesses: 68"}), CatalogLayout::k1984},
      {"a catalog's header after a capture's entry line",
       CrLf({"KBFIX.ASM      16-Feb-84 32935        Accesses: 68", "[1,1]    Lib: 1"}),
       CatalogLayout::k1984},
      {"an entry line beyond the 51st",
       std::string(51, '\n') + "KBFIX.ASM      16-Feb-84 32935        Accesses: 68\n",
       CatalogLayout::kLong},
  };
  for (const auto& c : cases) {
    dir.Write("T.CAT", c.bytes);
    EXPECT_EQ(ProbeLayout(platform, "T.CAT"), c.layout) << c.what;
  }
}

}  // namespace
}  // namespace librix
