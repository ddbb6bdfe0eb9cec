// A row of a test's table of librix-query criteria, written in the order a
// reader checks them: the specs, then the switches.
#pragma once

#include <string>
#include <vector>

#include "catalog/search_spec.h"
#include "catalog/text_rule.h"
#include "query/query_options.h"

namespace librix::test {

struct CriteriaRow {
  std::vector<SearchSpec> specs;
  bool allKeywordLines = false;
  bool invert = false;
  std::vector<std::string> anyTexts = {};
  TextRule rule = {};

  QueryCriteria Criteria() const {
    QueryCriteria criteria;
    criteria.specs = specs;
    criteria.allKeywordLines = allKeywordLines;
    criteria.invert = invert;
    criteria.anyTexts = anyTexts;
    criteria.rule = rule;
    return criteria;
  }
};

}  // namespace librix::test
