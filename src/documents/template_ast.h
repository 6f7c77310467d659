#pragma once

#include <memory>
#include <string>
#include <vector>

#include "documents/template_value.h"

namespace sornela::docs {

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

//! An expression of the template language.
struct Expr {
    enum class Kind {
        Literal,      // value
        Name,         // name
        Attribute,    // operands[0].name
        Index,        // operands[0][operands[1]]
        Filter,       // operands[0] | name(operands[1..])
        Call,         // name(operands...)
        List,         // [operands...]
        Unary,        // op operands[0]: "not", "-"
        Binary,       // operands[0] operators[0] operands[1] operators[1] ... from left to right
        Conditional,  // operands[1] if operands[0] else operands[2]
        Test          // operands[0] is [not] name: defined, none, string, number, ...
    };
    Kind kind;
    std::string name;  // name, attribute, filter, function or operator
    TemplateValue value;
    std::vector<ExprPtr> operands;
    std::vector<std::string> operators;  // Binary: one fewer than the operands
    std::size_t depth = 1;               // levels of this expression tree, itself included
};

struct Node;
using Body = std::vector<std::unique_ptr<Node>>;

//! A piece of a template: text, an output, or a block statement.
struct Node {
    enum class Kind { Text, Output, If, For, Set };
    Kind kind;
    std::string text;                                // Text; the variable of For and Set
    std::string second_variable;                     // For over pairs: "for key, value in ..."
    ExprPtr expr;                                    // Output, Set; the iterable of For
    std::vector<std::pair<ExprPtr, Body>> branches;  // If: condition and body, in order
    Body body;                                       // For; the else branch of If
    Body else_body;                                  // For's else
};

}  // namespace sornela::docs
