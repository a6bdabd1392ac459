// Checks of screen cells for gtest: text with its attribute, blank rows, and
// the marks the harness's scribble leaves.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/scripted_console.h"

// The cells of row from column show text, every one in attr.
::testing::AssertionResult shows(const Snapshot& shot, int row, int column, const std::string& text,
                                 uint8_t attr);
// The cells of row from column show text with one attribute per cell.
::testing::AssertionResult shows_cells(const Snapshot& shot, int row, int column,
                                       const std::string& text, const std::vector<uint8_t>& attrs);
// Every cell of row from column on is a space in attr.
::testing::AssertionResult blank(const Snapshot& shot, int row, uint8_t attr, int from_column = 0);
// Every cell of row holds the scribble mark of source_row: the row was not
// drawn since the scribble (source_row == row), or was moved there from
// source_row by a scroll.
::testing::AssertionResult holds_scribble_of(const Snapshot& shot, int row, int source_row);
// No cell of row holds a scribble mark any more.
::testing::AssertionResult redrawn(const Snapshot& shot, int row);

// Names the cases of a parameterised test by their `name` field.
struct CaseName {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& param) const {
        return std::string(param.param.name);
    }
};
