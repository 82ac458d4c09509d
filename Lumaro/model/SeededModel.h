// The coordinator as programs use it that show the windows in a given state without doing the
// work that leads there: the windows' pictures and the windows' tests. The windows themselves
// are given the plain AppModel, which offers no such door.
#pragma once

#include "model/AppModel.h"

namespace lumaro {

class SeededModel : public AppModel {
public:
    using AppModel::AppModel;
    using AppModel::seedBatch;
    using AppModel::seedModelStatus;
    using AppModel::seedPending;
    using AppModel::seedProcessingName;
};

} // namespace lumaro
