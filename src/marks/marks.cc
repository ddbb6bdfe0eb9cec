#include "marks/marks.h"

// Placeholder until marking is built.
namespace librix {

void StartMarkFiles(Context& ctx) { ctx.marks = MarksState{}; }
int MarkedCount(const Context& ctx) { return ctx.marks.count; }
void MarkEntry(Context&, const CatalogRecord&, std::string_view) {}
void FinishMarkFiles(Context&) {}
void ShowPrintOptions(Context&) {}
void FinishMarkFilesQuietly(Context&) {}

}  // namespace librix
