// The host services on tables, records and fields; services.cpp lists them with the others.
#pragma once

#include "host/ostra.h"

namespace ostra {

void CreateRecordService(ServiceBlock* b);             // 1
void SaveRecordService(ServiceBlock* b);               // 2
void NextRecordService(ServiceBlock* b);               // 3
void GoToSelectedRecordService(ServiceBlock* b);       // 5
void CountSelectedRecordsService(ServiceBlock* b);     // 6
void FirstRecordService(ServiceBlock* b);              // 8
void CountTablesService(ServiceBlock* b);              // 9
void CountFieldsService(ServiceBlock* b);              // 10
void GetFieldPropertiesService(ServiceBlock* b);       // 12
void GetFieldValueService(ServiceBlock* b);            // 17
void SetFieldValueService(ServiceBlock* b);            // 18
// Calls CountFields only so that a missing table is reported; the count is dropped and value1 is 0
// either way.
void IsRecordLockedService(ServiceBlock* b);           // 40
// Checks each requested field and reads the whole range before the first array is made, so a
// refused field or a failed read changes no variable.
void LoadSelectionIntoArraysService(ServiceBlock* b);  // 166

}  // namespace ostra
