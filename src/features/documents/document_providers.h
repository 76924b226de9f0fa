#pragma once

#include "core/providers/provider.h"

namespace kelmor {

class DefectRepository;
class DisplayNameResolver;
class DocumentCreationService;
class DocumentRepository;
class DocumentSnapshotReader;
class InspectionStageRepository;
class PhotoAnnotationService;
class PhotoPickerService;
class PhotoRepository;
class SignatureRepository;
class WorkOrderRepository;

// What the documents model offers the features above it: the document and child-row
// repositories, creation, display names, document snapshots and photo picking. The
// composition root (src/app) gives each provider its factory.
struct DocumentProviders {
    Provider<DocumentRepository> documentRepositoryProvider;
    Provider<DocumentCreationService> documentCreationServiceProvider;
    Provider<DisplayNameResolver> displayNameResolverProvider;
    // One document with what its overviews and preview show, read in one database call.
    Provider<DocumentSnapshotReader> documentSnapshotReaderProvider;
    Provider<DefectRepository> defectRepositoryProvider;
    Provider<InspectionStageRepository> inspectionStageRepositoryProvider;
    Provider<WorkOrderRepository> workOrderRepositoryProvider;
    Provider<SignatureRepository> signatureRepositoryProvider;
    Provider<PhotoRepository> photoRepositoryProvider;
    // The annotation rows are reached only through this service.
    Provider<PhotoAnnotationService> photoAnnotationServiceProvider;
    // Reads the photo quality at every pick, so a changed preference applies to the next one.
    Provider<PhotoPickerService> photoPickerServiceProvider;
};

} // namespace kelmor
