# The jobs of .ci/package and the products they share, as make targets: each product is made once,
# before the jobs that need it, and jobs run side by side. .ci/package runs it with -k, so every job
# runs that can, and sets the variables it reads: R (the results), C (the cache of chroots), HOST
# (this machine's architecture) and the codenames. Every recipe is one call of .ci/package-steps.
steps := $(SOURCE)/.ci/package-steps
made := $(R)/made
roles := oldstable stable unstable
codename.oldstable := $(OLDSTABLE)
codename.stable := $(STABLE)
codename.unstable := $(UNSTABLE)

# The chroot of a role (or of stable, for another architecture) in the cache: a build chroot, a
# testbed, or one with lintian.
buildd = $(C)/$(codename.$(1))-$(or $(2),$(HOST))-buildd.tar
testbed = $(C)/$(codename.$(1))-$(or $(2),$(HOST))-apt.tar.gz
lintian = $(C)/$(codename.$(1))-$(HOST)-lintian.tar

# jobs, each with what it checks (.ci/package --list).
jobs :=
define role
jobs += $(1)-build $(1)-lintian $(1)-autopkgtest $(1)-piuparts
describe.$(1)-build := sbuild in a clean $(1) ($(codename.$(1))) chroot with the tests; blhc on its log; hardening-check of the packaged game, and no .comment section in it
describe.$(1)-lintian := $(1)'s own lintian --pedantic: no error and no warning
describe.$(1)-autopkgtest := autopkgtest in a testbed of $(1)
describe.$(1)-piuparts := piuparts in $(1): install, purge, and the upgrade from an earlier version

$(1)-build: $(made)/build-$(1)
$(1)-lintian: $(made)/build-$(1) $(made)/lintian-$(1)
$(1)-autopkgtest: $(made)/build-$(1) $(call testbed,$(1))
$(1)-piuparts: $(made)/build-$(1) $(made)/earlier-$(1) $(call testbed,$(1))
$(made)/build-$(1) $(made)/earlier-$(1): $(made)/source $(call buildd,$(1))
$(made)/lintian-$(1): $(call lintian,$(1))
endef
$(foreach r,$(roles),$(eval $(call role,$(r))))

jobs += i386-build i386-autopkgtest arm64-cross tarball twice reprotest again versions
describe.i386-build := sbuild for i386 in stable, architecture-dependent packages alone, with the tests
describe.i386-autopkgtest := autopkgtest in an i386 stable testbed
describe.arm64-cross := cross-built for arm64 in stable by its own apt and dpkg, without the tests
describe.tarball := the release tarball, which has no debian/, builds and passes every test, its manual showing the program's version; a second clone of the commit makes the same bytes
describe.twice := built twice in a row in one tree, then cleaned, leaving the tree as it was
describe.reprotest := reprotest, varying everything that it can vary here
describe.again := made again on the machine on tmpfs, with -B, and without the tests and GoogleTest, the same bytes as made once there
describe.versions := the later uploads, each made by sbuild in its own release and clean by that release's lintian, the manual showing the program's version: the next revision in each release, a binNMU, a backport, a stable update, an epoch, a repack, a snapshot and a sponsor's debian/copyright

i386-build: $(made)/build-i386
i386-autopkgtest: $(made)/build-i386 $(call testbed,stable,i386)
$(made)/build-i386: $(made)/source $(call buildd,stable,i386)
arm64-cross twice reprotest again: $(made)/source
tarball: $(made)/tarball

# The later uploads, each KIND.ROLE: made in that role's release.
versions := next.oldstable next.stable next.unstable binnmu.unstable backport.oldstable \
  update.stable epoch.unstable repack.unstable snapshot.unstable sponsor.unstable
define version
versions: $(made)/version-$(1)
$(made)/version-$(1): $(made)/source $(call buildd,$(2)) $(made)/lintian-$(2)
endef
$(foreach v,$(versions),$(eval $(call version,$(v),$(subst .,,$(suffix $(v))))))

$(made)/source: $(made)/tarball

.PHONY: all list $(jobs)
all: $(jobs)
$(jobs):
	@$(steps) job $@
$(made)/%:
	@$(steps) make $*
# A chroot is made anew where it is older than the day's stamp, which .ci/package sets a day back,
# or to the run's start when it is given --fresh.
$(C)/%.tar: $(R)/day
	@$(steps) chroot $@
$(C)/%.tar.gz: $(R)/day
	@$(steps) chroot $@

list:
	@:$(foreach job,$(jobs),$(info $(job)	$(describe.$(job))))
