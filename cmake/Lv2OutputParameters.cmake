# Rewrites the generated LV2 description so that the parameters listed in
# OUTPUTS (comma-separated IDs) are readable but not writable: LV2's way
# of saying that the plug-in reports them (meters) and a host never sets or
# automates them. Run after the framework has written dsp.ttl:
#   cmake -DTTL=path/dsp.ttl -DOUTPUTS=levelIn,levelOut -P Lv2OutputParameters.cmake

cmake_minimum_required(VERSION 3.22)

string(REPLACE "," ";" OUTPUTS "${OUTPUTS}")
file(READ "${TTL}" text)

string(FIND "${text}" "\tpatch:writable" writableStart)
string(FIND "${text}" "\tpatch:readable" readableStart)
if(writableStart EQUAL -1 OR readableStart EQUAL -1 OR readableStart LESS writableStart)
    message(FATAL_ERROR "${TTL}: no patch:writable list followed by patch:readable")
endif()

math(EXPR listLength "${readableStart} - ${writableStart}")
string(SUBSTRING "${text}" ${writableStart} ${listLength} writableBlock)

# The block is "\tpatch:writable\n\t\tplug:A ,\n\t\tplug:B ;\n".
string(REGEX MATCHALL "plug:[A-Za-z0-9_]+" entries "${writableBlock}")
set(kept "")
foreach(entry IN LISTS entries)
    string(REPLACE "plug:" "" id "${entry}")
    if(NOT id IN_LIST OUTPUTS)
        list(APPEND kept "\t\t${entry}")
    endif()
endforeach()
if(NOT kept)
    message(FATAL_ERROR "${TTL}: no writable parameter would be left")
endif()
list(JOIN kept " ,\n" keptText)
set(newBlock "\tpatch:writable\n${keptText} ;\n")

string(SUBSTRING "${text}" 0 ${writableStart} head)
string(SUBSTRING "${text}" ${readableStart} -1 tail)
file(WRITE "${TTL}" "${head}${newBlock}${tail}")
