// The indicator records of a long-used installation, for the preference-file and start-up
// benchmarks: fifteen records with every parameter slot used and every text field full.
#pragma once

#include <string>

#include "indicators/settings.h"

inline CIndicatorSettingsTable FullIndicatorTable() {
  CIndicatorSettingsTable table;
  InitIndicatorDefaults(table, CFormatBlocks{});
  for (CIndicatorSettings& r : table) {
    r.m_paramCount = kMaxIndicatorParams;
    for (int j = 0; j < kMaxIndicatorParams; ++j) {
      for (CIndicatorParam* p : {&r.m_params[j], &r.m_paramsDefault[j], &r.m_paramsCustom[j]}) {
        p->m_kind = INDPARAM_STRING;
        p->m_text = std::string(99, 'a' + j);
      }
      r.m_params[j].m_name = std::string(99, 'K');
    }
    for (CIndicatorPlot& plot : r.m_plots) plot.m_name = std::string(31, 'P');
  }
  return table;
}
