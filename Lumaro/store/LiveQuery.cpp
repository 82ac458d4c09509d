#include "store/LiveQuery.h"

#include "store/StoreError.h"

namespace lumaro {

LiveRecords::LiveRecords(MainContext& context, QObject* parent) : QObject(parent), context_(&context)
{
    connect(&context, &MainContext::saved, this, [this](bool renameRecords, bool) {
        if (renameRecords)
            refresh();
    });
    try {
        records_ = context.fetchRecords();
    } catch (const StoreError&) {
        // An unreadable store lists nothing until a save succeeds.
    }
}

void LiveRecords::refresh()
{
    if (context_.isNull())
        return;
    try {
        records_ = context_->fetchRecords();
    } catch (const StoreError&) {
        return;
    }
    emit changed();
}

LiveFolders::LiveFolders(MainContext& context, QObject* parent) : QObject(parent), context_(&context)
{
    connect(&context, &MainContext::saved, this, [this](bool, bool watchedFolders) {
        if (watchedFolders)
            refresh();
    });
    try {
        folders_ = context.fetchFolders();
    } catch (const StoreError&) {
        // An unreadable store lists nothing until a save succeeds.
    }
}

void LiveFolders::refresh()
{
    if (context_.isNull())
        return;
    try {
        folders_ = context_->fetchFolders();
    } catch (const StoreError&) {
        return;
    }
    emit changed();
}

} // namespace lumaro
