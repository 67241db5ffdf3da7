#pragma once
// One node of a DirTree, as the tree view and the treemap name it to each other: a
// directory (an index into dirs()) or a file row (an index into files()).

#include <QMetaType>
#include <cstdint>

namespace zv
{

struct DirTreeNode {
    static constexpr std::uint32_t none = 0xffffffffu;

    bool isFile = false;
    std::uint32_t index = none;

    static DirTreeNode dir(std::int32_t index) { return {false, std::uint32_t(index)}; }
    static DirTreeNode file(std::uint32_t index) { return {true, index}; }
    bool isValid() const { return index != none; }
    friend bool operator==(const DirTreeNode &, const DirTreeNode &) = default;
};

} // namespace zv

Q_DECLARE_METATYPE(zv::DirTreeNode)
