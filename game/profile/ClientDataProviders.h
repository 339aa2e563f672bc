#pragma once

// The four functions a profile section hands to its game-side manager (quests, news):
// the section owns them, the manager keeps weak copies, so they expire with the section.
#include "game/app/ClientDataManager.h"

#include <memory>
#include <utility>

namespace game::profile {

struct ClientDataProviders {
    std::shared_ptr<IClientDataManager::HasNewDataQuery> hasChanges;
    std::shared_ptr<IClientDataManager::AcknowledgeCall> clearChanges;
    std::shared_ptr<IClientDataManager::DataGetter> first;
    std::shared_ptr<IClientDataManager::DataGetter> second;

    ClientDataProviders(IClientDataManager::HasNewDataQuery hasChangesCall,
                        IClientDataManager::AcknowledgeCall clearChangesCall,
                        IClientDataManager::DataGetter firstGetter, IClientDataManager::DataGetter secondGetter)
        : hasChanges(std::make_shared<IClientDataManager::HasNewDataQuery>(std::move(hasChangesCall)))
        , clearChanges(std::make_shared<IClientDataManager::AcknowledgeCall>(std::move(clearChangesCall)))
        , first(std::make_shared<IClientDataManager::DataGetter>(std::move(firstGetter)))
        , second(std::make_shared<IClientDataManager::DataGetter>(std::move(secondGetter)))
    {
    }

    // Hands them to the manager in the setters' order; nothing without a manager.
    void RegisterWith(IClientDataManager* manager) const
    {
        if (!manager)
            return;
        manager->SetHasNewDataQuery(hasChanges);
        manager->SetAcknowledgeCall(clearChanges);
        manager->SetFirstDataGetter(first);
        manager->SetSecondDataGetter(second);
    }
};

} // namespace game::profile
