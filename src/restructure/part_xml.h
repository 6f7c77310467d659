#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace sornela::merging {

// XML of the package parts, loaded for editing and written back.

std::string_view local_name(const char* qualified);

bool named(const pugi::xml_node& node, std::string_view local);

// The strict reader refuses what is hostile (a DOCTYPE, entities, nesting beyond its limit)
// before the part is loaded for editing.
pugi::xml_document load_part(const std::string& xml, const std::string& part);

std::string serialised(const pugi::xml_document& document);

// Every element below `root` (itself included), in document order, without recursion.
template <class Visit>
void for_each_element(pugi::xml_node root, Visit&& visit) {
    pugi::xml_node node = root;
    while (node) {
        if (node.type() == pugi::node_element) visit(node);
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            continue;
        }
        while (node && node != root && !node.next_sibling()) node = node.parent();
        if (!node || node == root) break;
        node = node.next_sibling();
    }
}

void shift_attribute_ranges(pugi::xml_node node, const char* attribute);

void shift_attribute_cell(pugi::xml_node node, const char* attribute);

void shift_text_formula(pugi::xml_node node);

std::uint32_t as_count(const pugi::xml_attribute& a);

}  // namespace sornela::merging
