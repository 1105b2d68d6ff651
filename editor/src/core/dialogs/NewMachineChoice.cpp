/*
 * Splits the registry's types by kind, reads a type's display texts with null strings turned into
 * empty ones, and finds a free machine name by counting up a numeric suffix.
 */
#include "core/dialogs/NewMachineChoice.h"

#include <graph/MachineType.h>
#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>

MachineTypeTree MachineTypeTreeOf(CMachineTypeRegistry& registry)
{
    MachineTypeTree tree;
    const CMachineType* type = nullptr;
    for (const char* key = registry.First(&type); key; key = registry.Next(&type)) {
        // Registry entries without a type are skipped.
        if (!type)
            continue;
        // Types of any other kind go in neither list.
        if (type->kind == MachineKindGenerator)
            tree.generators.push_back(type);
        else if (type->kind == MachineKindEffect)
            tree.effects.push_back(type);
    }
    return tree;
}

MachineTypeTexts TextsOf(const CMachineType& type)
{
    MachineTypeTexts texts;
    // A type without a description gives three empty texts.
    if (const CMachineDesc* desc = type.desc) {
        texts.shortName = desc->shortName ? desc->shortName : "";
        texts.realName = desc->name ? desc->name : "";
        texts.author = desc->author ? desc->author : "";
    }
    return texts;
}

std::string ProposeMachineName(const CSong& song, std::string_view shortName)
{
    std::string name(shortName);
    // The suffix starts at 2: with "Delay" and "Delay2" taken, the proposal is "Delay3".
    for (int n = 2; song.MachineNameExists(name); ++n)
        name = std::string(shortName) + std::to_string(n);
    return name;
}
