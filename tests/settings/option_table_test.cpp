#include "settings/option_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace settings {
namespace {

// The table is what the panel, the parser and the first start are made from; a slip in it
// (a pair with two defaults, a default outside the panel's range) would show in all three.
TEST(OptionTable, EveryControlHasOneDefaultWithinItsRange) {
  std::map<std::string_view, std::vector<const OptionSpec*>> groups;
  std::set<std::string_view> names;
  for (const OptionSpec& o : OptionTable()) {
    groups[o.Group].push_back(&o);
    EXPECT_TRUE(names.insert(o.Name).second) << o.Name;
    EXPECT_EQ(o.Name.substr(0, 2), "--") << o.Name;
    EXPECT_EQ(FindOption(o.Name), &o);
    // Each kind's default lives in its own field; the other one stays unset.
    if (TakesNumber(o.Kind)) EXPECT_FALSE(o.IsDefault) << o.Name;
    else EXPECT_EQ(o.DefaultNumber, 0) << o.Name;
  }
  for (const auto& [group, members] : groups) {
    const OptionKind kind = members.front()->Kind;
    if (TakesNumber(kind)) {
      ASSERT_EQ(members.size(), 1u) << group;
      EXPECT_LE(members[0]->Low, members[0]->DefaultNumber) << group;
      EXPECT_LE(members[0]->DefaultNumber, members[0]->High) << group;
    } else if (kind == OptionKind::Switch) {
      ASSERT_EQ(members.size(), 2u) << group;
      EXPECT_NE(members[0]->TicksBox, members[1]->TicksBox) << group;
      EXPECT_NE(members[0]->IsDefault, members[1]->IsDefault) << group;
      EXPECT_EQ(members[0]->Target, members[1]->Target) << group;
    } else if (kind == OptionKind::EdgeMode) {
      EXPECT_EQ(members.size(), 5u);
      int defaults = 0;
      for (const OptionSpec* o : members) defaults += o->IsDefault ? 1 : 0;
      EXPECT_EQ(defaults, 1);
    }
  }
  EXPECT_EQ(FindOption("--root"), nullptr);
}

TEST(OptionTable, DefaultsAreALivelyRunInTheDialogsTerms) {
  const Settings d = DefaultSettings();
  // Many particles with trails that merge and end, in one of the modes.
  EXPECT_GE(d.ParticleMax, 100);
  EXPECT_EQ(d.TailTrail, -1);
  EXPECT_GE(d.TailMax, 1);
  EXPECT_EQ(d.Collisions, -1);
  EXPECT_GE(d.CollisionPhases, 1);
  // A run ends once no more than CollisionPhases particles are left: from 9 up, the screen
  // keeps ten or more moving until the brightening.
  EXPECT_GE(d.CollisionPhases, 9);
  // A collision class spanning two gravity phases ends with two particles that push each other
  // apart, and the run never ends.
  EXPECT_EQ(d.CollisionPhases % d.GravityPhases, 0) << d.CollisionPhases << " " << d.GravityPhases;
  EXPECT_EQ(d.WrapScreen + d.Bounce + d.CenterCamera + d.StretchToFit, -1);
  // Line Up is stored as the check box's value.
  EXPECT_TRUE(d.LineUp == 0 || d.LineUp == 1);
}

}  // namespace
}  // namespace settings
