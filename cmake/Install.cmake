# What `cmake --install` puts under the prefix, where Linux hosts and users
# look for it, and the Debian package CPack makes of the same files:
#
#   lib/lv2/Brindlecrest.lv2     the LV2 bundle, its factory presets inside
#   lib/vst3/Brindlecrest.vst3   the VST3 bundle
#   lib/vst/Brindlecrest.so      the VST2 plug-in
#   bin/brindlecrest             the command-line tool
#   bin/brindlecrest-standalone  the Standalone app (and its desktop entry)
#   share/vst3/presets/Quorvanex/Brindlecrest/   the VST3 factory presets
#                                (the SDK's system-wide preset folder)
#   share/brindlecrest/presets/  the factory presets as state files, and as
#                                VST2 program files in fxp/
#   share/man/man1/              manual pages of the tool and the app
#   share/doc/brindlecrest/      copyright and changelog
#
# The plug-in folders are fixed (lib, not a multiarch folder): hosts search
# /usr/lib/lv2, /usr/lib/vst3 and /usr/lib/vst by those names.

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(_bc_artefacts "${PROJECT_BINARY_DIR}/plugin/Brindlecrest_artefacts/$<CONFIG>")
set(_bc_data_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Manual pages and the changelog compressed as Debian wants them: gzip -9,
# no name or time stamp inside, so the same sources give the same bytes.
set(_bc_package_dir "${PROJECT_BINARY_DIR}/package")
set(_bc_compressed)
function(bc_gzip source output)
    add_custom_command(OUTPUT "${_bc_package_dir}/${output}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${_bc_package_dir}"
        COMMAND gzip -9n -c "${source}" > "${_bc_package_dir}/${output}"
        DEPENDS "${source}"
        VERBATIM)
    set(_bc_compressed ${_bc_compressed} "${_bc_package_dir}/${output}" PARENT_SCOPE)
endfunction()
configure_file("${CMAKE_CURRENT_LIST_DIR}/package/changelog.in" "${_bc_package_dir}/changelog" @ONLY)
bc_gzip("${PROJECT_SOURCE_DIR}/cli/brindlecrest.1" brindlecrest.1.gz)
bc_gzip("${PROJECT_SOURCE_DIR}/app/brindlecrest-standalone.1" brindlecrest-standalone.1.gz)
bc_gzip("${_bc_package_dir}/changelog" changelog.gz)
add_custom_target(bc_package_files ALL DEPENDS ${_bc_compressed})

install(DIRECTORY "${_bc_artefacts}/LV2/Brindlecrest.lv2" DESTINATION lib/lv2
        FILE_PERMISSIONS ${_bc_data_permissions})
install(DIRECTORY "${_bc_artefacts}/VST3/Brindlecrest.vst3" DESTINATION lib/vst3
        FILE_PERMISSIONS ${_bc_data_permissions})
install(FILES "${_bc_artefacts}/VST/Brindlecrest.so" DESTINATION lib/vst
        PERMISSIONS ${_bc_data_permissions})
install(TARGETS brindlecrest RUNTIME DESTINATION bin)
install(PROGRAMS "${_bc_artefacts}/Standalone/Brindlecrest" DESTINATION bin RENAME brindlecrest-standalone)
install(FILES "${PROJECT_SOURCE_DIR}/app/brindlecrest-standalone.desktop" DESTINATION share/applications)

# A stripping install (`cmake --install --strip`, and the package) strips the
# plug-ins and the app as Debian's own packaging does; the framework builds
# them outside install(TARGETS), which strips only the tool.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(f lib/lv2/Brindlecrest.lv2/libBrindlecrest.so lib/vst3/Brindlecrest.vst3/Contents/x86_64-linux/Brindlecrest.so
                  lib/vst/Brindlecrest.so bin/brindlecrest-standalone bin/brindlecrest)
            set(p \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${f}\")
            set(how --strip-unneeded)
            if(f MATCHES \"^bin/\")
                set(how --strip-all)
            endif()
            execute_process(COMMAND \"${CMAKE_STRIP}\" \${how} --remove-section=.comment --remove-section=.note \"\${p}\"
                            RESULT_VARIABLE failed)
            if(failed)
                message(FATAL_ERROR \"cannot strip \${p}\")
            endif()
        endforeach()
    endif()")

install(DIRECTORY "${PROJECT_BINARY_DIR}/presets/vst3/" DESTINATION share/vst3/presets/Quorvanex/Brindlecrest
        FILE_PERMISSIONS ${_bc_data_permissions} FILES_MATCHING PATTERN "*.vstpreset")
install(DIRECTORY "${PROJECT_BINARY_DIR}/presets/state/" DESTINATION share/brindlecrest/presets
        FILE_PERMISSIONS ${_bc_data_permissions} FILES_MATCHING PATTERN "*.state")
install(DIRECTORY "${PROJECT_BINARY_DIR}/presets/vst2/" DESTINATION share/brindlecrest/presets/fxp
        FILE_PERMISSIONS ${_bc_data_permissions} FILES_MATCHING PATTERN "*.fxp")

install(FILES "${_bc_package_dir}/brindlecrest.1.gz" "${_bc_package_dir}/brindlecrest-standalone.1.gz"
        DESTINATION share/man/man1)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/package/copyright" "${_bc_package_dir}/changelog.gz"
        DESTINATION share/doc/brindlecrest)

# The Debian package: `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brindlecrest)
set(CPACK_PACKAGE_VENDOR Quorvanex)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Quorvanex <support@quorvanex.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "guitar amplifier simulator plug-ins and offline renderer")
set(CPACK_PACKAGE_DESCRIPTION
    "Brindlecrest models a two-channel valve guitar amplifier with five effect
pedals (chorus, reverb, tremolo, delay, compressor), a five-band equaliser,
presence, a power-valve stage, a convolution reverb and twelve loudspeaker
models, at 44.1 to 192 kHz.
.
This package holds the LV2, VST3 and VST2 plug-ins with twelve factory
presets, a standalone application for ALSA and JACK, and brindlecrest, a
command-line tool that renders recorded guitar tracks through the amplifier
offline, in batches, and plots its frequency response.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quorvanex.example/brindlecrest")
# What the binaries link to comes from dpkg-shlibdeps; the X libraries the
# plug-in windows open at run time (the framework loads them itself, so no
# binary names them) are listed here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core | fonts-urw-base35")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
