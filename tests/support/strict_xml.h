#pragma once

#include <gtest/gtest.h>

#include <string>

namespace sornela::testing {

//! Whether a text is UTF-8 without a single error and every character one XML 1.0 allows.
::testing::AssertionResult only_xml_characters(const std::string& text);

//! Every part of a package parses with pugixml, and its bytes, every element text and every
//! attribute value (references decoded) hold only characters XML 1.0 allows.
void expect_every_part_well_formed(const std::string& path);

}  // namespace sornela::testing
