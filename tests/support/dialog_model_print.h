#pragma once
// A dialog model's controls in a failed expectation, instead of its bytes.

#include <ostream>

#include "settings/dialog.h"

namespace settings {

inline void PrintTo(const DialogModel& m, std::ostream* os) {
  *os << "{txtNP \"" << m.txtNP << "\", txtLT \"" << m.txtLT << "\", txtPhC \"" << m.txtPhC
      << "\", txtPhG \"" << m.txtPhG << "\", Check1 " << m.Check1 << ", Check2 " << m.Check2
      << ", Check3 " << m.Check3 << ", Option1";
  for (int v : m.Option1) *os << ' ' << v;
  *os << '}';
}

}  // namespace settings
